import { StatusPage } from './StatusPage';

export default function ForbiddenPage() {
  return (
    <StatusPage
      code="403"
      title="Доступ ограничен"
      text="Нет доступа к этой странице. Откройте кабинет или войдите под другой учетной записью."
      action={{ label: 'В кабинет', href: '/cabinet/' }}
    />
  );
}
