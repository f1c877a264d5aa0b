// The rights vocabulary: every right key with its label, grouped as the roles screens show them.

export interface RightGroup {
  /** Group keys: the part of a right key before its first dot. */
  keys: readonly string[];
  title: string;
  rights: readonly (readonly [key: string, label: string | null])[];
}

/** The groups in the order the roles screens show them. */
export const rightGroups = [
  {
    keys: ['tickets'],
    title: 'Заявки',
    rights: [
      ['tickets.list', 'Видеть все заявки'],
      ['tickets.list.own_only', 'Видеть только свои заявки'],
      ['tickets.create', 'Создавать заявки'],
      ['tickets.update.any', 'Редактировать любые заявки'],
      ['tickets.assign', 'Назначать исполнителей'],
      ['tickets.delete', 'Удалять заявки'],
      ['tickets.action.accept', 'Принимать заявки в работу'],
      ['tickets.action.complete', 'Закрывать заявки'],
      ['tickets.proposed.list', 'Видеть предложенные заявки'],
      ['tickets.proposed.approve', 'Принимать предложенные заявки'],
      ['tickets.proposed.reject', 'Отклонять предложенные заявки'],
      ['tickets.archive.reopen', 'Возвращать заявки из архива'],
      ['tickets.export', 'Печатать журналы заявок'],
    ],
  },
  {
    keys: ['maintenance'],
    title: 'Журнал ТО',
    rights: [
      ['maintenance.view', 'Просмотр журнала ТО'],
      ['maintenance.create', 'Создавать записи ТО'],
      ['maintenance.assign', 'Назначать ТО'],
      ['maintenance.update', 'Редактировать свои записи ТО'],
      ['maintenance.update.any', 'Редактировать любые записи ТО'],
      ['maintenance.complete.any', 'Закрывать любые записи ТО'],
      ['maintenance.delete.any', 'Удалять любые записи ТО'],
      ['maintenance.delete.own', 'Удалять свои записи ТО'],
      ['maintenance.export', 'Экспортировать журнал ТО'],
      ['maintenance.plan', 'Планировать выезды'],
      ['maintenance.plan.own', 'Переносить свои выезды'],
      ['maintenance.archive', 'Переносить бумажные журналы'],
      ['maintenance.archive.mark', 'Размечать свои лифты при переносе'],
    ],
  },
  {
    keys: ['inspection'],
    title: 'Журнал осмотров',
    rights: [
      ['inspection.view', 'Просмотр журнала осмотров'],
      ['inspection.create', 'Планировать осмотры'],
      ['inspection.update', 'Проводить осмотры'],
      ['inspection.update.any', 'Изменять любые записи осмотра'],
      ['inspection.complete.any', 'Закрывать любые записи осмотра'],
      ['inspection.void', 'Аннулировать записи осмотра'],
      ['inspection.export', 'Экспортировать журнал осмотров'],
    ],
  },
  {
    keys: ['keys'],
    title: 'Журнал выдачи ключей',
    rights: [
      ['keys.view', 'Просмотр журнала выдачи ключей'],
      ['keys.issue', 'Выдавать и принимать ключи'],
      ['keys.void', 'Аннулировать записи о выдаче ключей'],
      ['keys.export', 'Экспортировать журнал выдачи ключей'],
    ],
  },
  {
    keys: ['maintdist'],
    title: 'Распределение ТО',
    rights: [
      ['maintdist.view', 'Видеть распределение ТО'],
      ['maintdist.propose', 'Предлагать распределение'],
      ['maintdist.update', 'Редактировать распределение'],
      ['maintdist.approve', 'Одобрять распределение'],
      ['maintdist.reject', 'Отклонять распределение'],
    ],
  },
  {
    keys: ['objects'],
    title: 'Объекты и лифты',
    rights: [
      ['objects.list', 'Видеть объекты'],
      ['objects.create', 'Создавать объекты'],
      ['objects.update', 'Редактировать объекты'],
      ['objects.delete', 'Удалять объекты'],
      ['objects.reorder', 'Менять порядок объектов'],
      ['objects.lift.create', 'Добавлять лифты'],
      ['objects.lift.update', 'Редактировать лифты'],
      ['objects.lift.delete', 'Удалять лифты'],
      ['objects.telemetry', 'Подробная телеметрия лифта'],
      ['objects.blueprint.manage', 'Управлять 3D-паспортом'],
      ['objects.geo_import', 'Импорт с карты'],
      ['objects.ai_import', 'ИИ-импорт объектов'],
      ['objects.room.manage', 'Вести машинные помещения и ключи'],
    ],
  },
  {
    keys: ['warehouse'],
    title: 'Склад',
    rights: [
      ['warehouse.view', 'Видеть склад'],
      ['warehouse.writeoff', 'Списывать со склада'],
      ['warehouse.item.manage', 'Управлять номенклатурой'],
      ['warehouse.tx.delete', 'Удалять операции склада'],
      ['warehouse.receive', 'Приходовать на склад'],
      ['warehouse.adjust', 'Корректировать остатки'],
      ['warehouse.reserve', 'Резервировать позиции'],
      ['warehouse.transfer', 'Перемещать между складами'],
      ['warehouse.location.manage', 'Управлять местами хранения'],
    ],
  },
  {
    keys: ['calls'],
    title: 'Звонки',
    rights: [
      ['calls.list', 'Видеть записи звонков'],
      ['calls.listen', 'Прослушивать звонки'],
      ['calls.delete', 'Удалять записи звонков'],
      ['calls.transcribe', 'Расшифровывать звонки'],
      ['calls.summary', 'ИИ-сводки звонков'],
    ],
  },
  {
    keys: ['reports'],
    title: 'Отчеты',
    rights: [
      ['reports.create', 'Создавать отчеты'],
      ['reports.export', 'Экспортировать отчеты'],
    ],
  },
  {
    keys: ['documents'],
    title: 'Документы',
    rights: [
      ['documents.read', 'Читать документы'],
      ['documents.manage', 'Управлять документами'],
      ['documents.upload', 'Загружать документы объектов и лифтов'],
    ],
  },
  {
    keys: ['contracts'],
    title: 'Договоры',
    rights: [
      ['contracts.view', 'Видеть договоры и акты'],
      ['contracts.manage', 'Управлять заказчиками, договорами и актами'],
    ],
  },
  {
    keys: ['districts', 'cities'],
    title: 'Районы и города',
    rights: [
      ['districts.manage', 'Управлять районами'],
      ['cities.manage', 'Управлять городами'],
    ],
  },
  {
    keys: ['shifts'],
    title: 'Смены',
    rights: [
      ['shifts.view', null],
      ['shifts.manage.any', 'Управлять сменами всех'],
    ],
  },
  {
    keys: ['notifications'],
    title: 'Уведомления',
    rights: [
      ['notifications.broadcast', 'Рассылать уведомления'],
      ['notifications.digest.run', 'Запускать ИИ-сводку'],
    ],
  },
  {
    keys: ['metrics'],
    title: 'Аналитика',
    rights: [['metrics.summary.view', 'Видеть метрики компании']],
  },
  {
    keys: ['assistant'],
    title: 'Ассистент Орвик',
    rights: [
      ['assistant.write', 'Писать ассистенту Орвик'],
      ['assistant.calls.access', 'Орвик: доступ к звонкам'],
      ['assistant.staff_tools', 'Орвик: рабочие инструменты'],
    ],
  },
  {
    keys: ['users'],
    title: 'Сотрудники',
    rights: [
      ['users.manage', 'Управлять сотрудниками'],
      ['users.stats.edit', 'Редактировать статистику'],
    ],
  },
  {
    keys: ['roles', 'org', 'support'],
    title: 'Управление компанией',
    rights: [
      ['roles.manage', 'Управлять ролями и доступом'],
      ['org.manage', 'Настраивать компанию (реквизиты, оферта)'],
      ['support.contact', 'Обращаться в поддержку платформы'],
    ],
  },
  {
    keys: ['integrations'],
    title: 'Интеграции',
    rights: [['integrations.manage', 'Управлять интеграциями (API)']],
  },
  {
    keys: ['fleet'],
    title: 'Автопарк',
    rights: [
      ['fleet.view', 'Видеть автопарк'],
      ['fleet.manage', 'Вести автопарк: машины и механики'],
    ],
  },
  {
    keys: ['journals', 'tasks'],
    title: 'Прочее',
    rights: [
      ['journals.preview', 'Смотреть журналы без печати'],
      ['tasks.create', 'Создавать задачи'],
    ],
  },
] as const satisfies readonly RightGroup[];

/** Every right key of the vocabulary: pages and sidebar entries name their rights with these. */
export type RightKey = (typeof rightGroups)[number]['rights'][number][0];

const groups: readonly RightGroup[] = rightGroups;

/** Title of the group that collects keys of unknown groups. */
export const otherGroupTitle = 'Прочее';

const labels = new Map<string, string>(
  groups.flatMap((group) => group.rights.filter((r): r is readonly [string, string] => r[1] !== null)),
);

/** The group of a right: the part of its key before the first dot. */
export function rightGroupKey(right: string): string {
  const dot = right.indexOf('.');
  return dot < 0 ? right : right.slice(0, dot);
}

/** A right's label; a key without one is shown as itself. */
export function rightLabel(right: string): string {
  return labels.get(right) ?? right;
}

/** The assistant's rights are granted through roles but never listed. */
export function isListedRight(right: string): boolean {
  return !right.startsWith('assistant.');
}

export interface ShownRightGroup {
  title: string;
  rights: { key: string; label: string }[];
}

/**
 * Rights grouped for display: groups in the vocabulary's order, groups with the same title merged at
 * the position of the first, unknown groups last under "Прочее", assistant rights left out.
 */
export function groupRights(rights: readonly string[]): ShownRightGroup[] {
  const titles: string[] = [];
  const byTitle = new Map<string, { key: string; label: string }[]>();
  for (const group of groups) {
    if (!byTitle.has(group.title)) {
      titles.push(group.title);
      byTitle.set(group.title, []);
    }
  }
  const titleOfGroup = new Map(groups.flatMap((g) => g.keys.map((k) => [k, g.title] as const)));
  for (const key of rights) {
    if (!isListedRight(key)) continue;
    const title = titleOfGroup.get(rightGroupKey(key)) ?? otherGroupTitle;
    byTitle.get(title)!.push({ key, label: rightLabel(key) });
  }
  return titles.map((title) => ({ title, rights: byTitle.get(title)! })).filter((g) => g.rights.length > 0);
}

/** The section a right opens, as the roles screens name it. */
export const rightSections: Readonly<Record<string, string>> = {
  'objects.list': 'Объекты',
  'tickets.assign': 'Карта (диспетчерская)',
  'tickets.list': 'Заявки',
  'maintenance.view': 'Журнал ТО',
  'inspection.view': 'Журнал осмотров',
  'keys.view': 'Журнал выдачи ключей',
  'warehouse.view': 'Склад',
  'shifts.view': 'График',
  'calls.list': 'Записи звонков',
  'reports.create': 'Отчеты',
  'documents.read': 'Документы',
  'roles.manage': 'Роли и доступ',
  'org.manage': 'Компания · Правила оповещений',
  'integrations.manage': 'Интеграции',
  'objects.create': 'Администрирование',
  'support.contact': 'Поддержка',
};
