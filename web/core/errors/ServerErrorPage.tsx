import { StatusPage } from './StatusPage';

export default function ServerErrorPage() {
  return (
    <StatusPage
      code="500"
      title="Ошибка загрузки"
      text="Страница не открылась. Повторите загрузку."
      action={{ label: 'Повторить загрузку', onClick: () => window.location.reload() }}
    />
  );
}
