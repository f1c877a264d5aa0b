export * from './calendarDays';
export * from './russianDates';
