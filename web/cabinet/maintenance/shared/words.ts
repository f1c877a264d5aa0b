// Counted words of the register, for countLabel and pluralForm.
import type { PluralForms } from '../../../core/ui/plural';

export const liftWords: PluralForms = ['лифт', 'лифта', 'лифтов'];
export const stopWords: PluralForms = ['остановка', 'остановки', 'остановок'];
export const buildingWords: PluralForms = ['корпус', 'корпуса', 'корпусов'];
export const entranceWords: PluralForms = ['подъезд', 'подъезда', 'подъездов'];
export const keyWords: PluralForms = ['ключ', 'ключа', 'ключей'];
export const keySetWords: PluralForms = ['комплект ключей', 'комплекта ключей', 'комплектов ключей'];
export const houseWords: PluralForms = ['дом', 'дома', 'домов'];
export const visitWords: PluralForms = ['выезд', 'выезда', 'выездов'];
export const mechanicWords: PluralForms = ['механик', 'механика', 'механиков'];
export const workdayWords: PluralForms = ['рабочий день', 'рабочих дня', 'рабочих дней'];
