import { StatusPage } from './StatusPage';

export default function NotFoundPage() {
  return (
    <StatusPage
      code="404"
      title="Страница не найдена"
      text="Страницы по этому адресу нет. Проверьте адрес или откройте кабинет."
      action={{ label: 'В кабинет', href: '/cabinet/' }}
    />
  );
}
