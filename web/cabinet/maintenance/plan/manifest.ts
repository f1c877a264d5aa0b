// The maintenance regime and the plan of visits, and the transfer of paper journals.
import { defineArea, withSection } from '../../../core/cabinet/areas';

export const planArea = defineArea({
  name: 'plan',
  pages: [
    {
      path: '/cabinet/work/plan/',
      title: 'План ТО',
      load: () => import('./PlanBoardPage'),
      instance: 'plan-board',
    },
    {
      path: '/cabinet/maintenance/plan/',
      title: 'План ТО',
      load: () => import('./PlanBoardPage'),
      instance: 'plan-board',
    },
    {
      path: '/cabinet/work/setup/',
      title: 'Настройка работ',
      load: () => import('./PlanSetupPage'),
      instance: 'plan-setup',
    },
    {
      path: '/cabinet/journals/setup/',
      title: 'Настройка ведения журналов',
      load: () => import('./PlanSetupPage'),
      instance: 'plan-setup',
    },
    { path: '/cabinet/maintenance/plan/archive/', title: 'Перенос бумажных журналов' },
  ],
  rights: [
    { prefix: '/cabinet/work/plan', rights: ['maintenance.plan'], section: 'планирование ТО' },
    { prefix: '/cabinet/work/setup', rights: ['maintenance.plan'], section: 'настройку работ' },
    {
      prefix: '/cabinet/journals/setup',
      rights: ['maintenance.plan'],
      section: 'настройку ведения журналов',
    },
    {
      prefix: '/cabinet/maintenance/plan/archive',
      rights: ['maintenance.archive'],
      section: 'перенос бумажных журналов',
    },
    { prefix: '/cabinet/maintenance/plan', rights: ['maintenance.plan'], section: 'планирование ТО' },
  ],
  headerTitles: [['/cabinet/maintenance/plan', 'Журналы']],
  routes: {
    workPlan: (section?: string | null) => withSection('/cabinet/work/plan/', section),
    workSetup: (section?: string | null) => withSection('/cabinet/work/setup/', section),
    maintenanceArchive: () => '/cabinet/maintenance/plan/archive/',
  },
});
