import { useState, type ReactNode } from 'react';
import {
  Badge,
  Button,
  Checkbox,
  CodeInput,
  Counter,
  Divider,
  EmptyState,
  ErrorState,
  IconButton,
  IconMail,
  IconMore,
  IconPlus,
  IconSearch,
  IconSettings,
  IconTrash,
  InlineError,
  QrCode,
  Select,
  Skeleton,
  Spinner,
  Switch,
  Tabs,
  TextField,
} from '../../core/ui';
import styles from './DesignPage.module.css';

function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className={styles.block}>
      <h3 className={styles.blockTitle}>{title}</h3>
      {children}
    </section>
  );
}

const swatches = [
  ['--color-bg', 'Фон'],
  ['--color-surface', 'Поверхность'],
  ['--color-text', 'Текст'],
  ['--color-text-muted', 'Вторичный'],
  ['--color-accent', 'Акцент'],
  ['--color-success', 'Успех'],
  ['--color-warning', 'Внимание'],
  ['--color-danger', 'Ошибка'],
] as const;

const objectKinds = [
  { value: 'house', label: 'Жилой дом' },
  { value: 'office', label: 'Бизнес-центр' },
  { value: 'mall', label: 'Торговый центр' },
  { value: 'hospital', label: 'Больница', disabled: true },
];

/** Every component in its usual states, in whichever theme the surrounding element sets. */
export function DesignGallery() {
  const [code, setCode] = useState('');
  const [email, setEmail] = useState('');
  const [notify, setNotify] = useState(true);

  return (
    <div className={styles.gallery}>
      <Block title="Цвета">
        <div className={styles.swatches}>
          {swatches.map(([token, name]) => (
            <div key={token} className={styles.swatch}>
              <span className={styles.swatchColor} style={{ background: `var(${token})` }} />
              <span className={styles.swatchName}>{name}</span>
              <code className={styles.swatchToken}>{token}</code>
            </div>
          ))}
        </div>
      </Block>

      <Block title="Типографика">
        <p className={styles.type3xl}>Рабочий кабинет</p>
        <p className={styles.type2xl}>Объекты и лифты</p>
        <p className={styles.typeXl}>Заявка № 1042 · Застревание</p>
        <p className={styles.typeM}>
          Съешь же ещё этих мягких французских булок, да выпей чаю. Лифт № 3, подъезд 2, ул. Щорса, 17.
        </p>
        <p className={styles.typeMuted}>Вторичный текст: обновлено 5 минут назад</p>
      </Block>

      <Block title="Кнопки">
        <div className={styles.row}>
          <Button>Сохранить</Button>
          <Button variant="secondary">Отмена</Button>
          <Button variant="ghost">Подробнее</Button>
          <Button variant="danger" icon={<IconTrash size={18} />}>
            Удалить
          </Button>
        </div>
        <div className={styles.row}>
          <Button size="s" icon={<IconPlus size={16} />}>
            Создать заявку
          </Button>
          <Button size="l">Войти</Button>
          <Button loading loadingLabel="Вход…">
            Войти
          </Button>
          <Button variant="secondary" disabled>
            Недоступно
          </Button>
          <Button variant="link">Забыли пароль?</Button>
        </div>
        <div className={styles.row}>
          <IconButton label="Поиск" icon={<IconSearch />} />
          <IconButton label="Настройки" variant="secondary" icon={<IconSettings />} />
          <IconButton label="Еще" size="s" icon={<IconMore size={18} />} />
        </div>
      </Block>

      <Block title="Поля">
        <div className={styles.stack}>
          <TextField
            label="Почта"
            type="email"
            placeholder="name@company.ru"
            leftSlot={<IconMail size={18} />}
            value={email}
            onChange={(event) => setEmail(event.target.value)}
            hint="На эту почту придет код для входа."
          />
          <TextField label="Пароль" type="password" defaultValue="секретный" autoComplete="off" />
          <TextField label="ИНН" defaultValue="77071" error="Проверьте ИНН организации или ИП." />
          <TextField label="Город" defaultValue="Новосибирск" disabled />
          <Select label="Тип объекта" options={objectKinds} defaultValue="house" />
        </div>
      </Block>

      <Block title="Код подтверждения">
        <div className={styles.stack}>
          <CodeInput value={code} onChange={setCode} hint="Код из письма, шесть цифр." />
          <CodeInput
            value="12345"
            onChange={() => undefined}
            error="Неверный или истекший код. Запросите новый."
          />
        </div>
      </Block>

      <Block title="Флажки и переключатели">
        <div className={styles.stack}>
          <Checkbox label="Запомнить устройство" defaultChecked />
          <Checkbox label="Только мои заявки" description="Заявки, где вы исполнитель." />
          <Checkbox label="Часть лифтов" checked="indeterminate" />
          <Switch
            label="Уведомления о заявках"
            description="Звук и всплывающие окна."
            checked={notify}
            onCheckedChange={setNotify}
          />
          <Switch label="Недоступная настройка" disabled />
        </div>
      </Block>

      <Block title="Вкладки">
        <Tabs
          label="Заявки"
          items={[
            {
              value: 'open',
              label: 'Открытые',
              count: 12,
              content: <p className={styles.typeMuted}>12 открытых заявок</p>,
            },
            {
              value: 'proposed',
              label: 'Предложенные',
              count: 3,
              content: <p className={styles.typeMuted}>3 на рассмотрении</p>,
            },
            { value: 'history', label: 'История', content: <p className={styles.typeMuted}>Архив за год</p> },
          ]}
        />
        <div className={styles.row}>
          <Tabs
            label="Период"
            variant="segmented"
            items={[
              { value: 'day', label: 'День' },
              { value: 'week', label: 'Неделя' },
              { value: 'month', label: 'Месяц' },
            ]}
            defaultValue="week"
          />
        </div>
      </Block>

      <Block title="Метки и счетчики">
        <div className={styles.row}>
          <Badge>Черновик</Badge>
          <Badge tone="accent">Новая</Badge>
          <Badge tone="success" dot>
            В работе
          </Badge>
          <Badge tone="warning" dot>
            Ожидает
          </Badge>
          <Badge tone="danger" dot>
            Застревание
          </Badge>
          <Counter count={3} />
          <Counter count={128} tone="danger" />
          <Counter count={7} tone="neutral" />
        </div>
      </Block>

      <Block title="Загрузка">
        <div className={styles.row}>
          <Spinner size="s" />
          <Spinner />
          <Spinner size="l" />
        </div>
        <div className={styles.skeletonCard}>
          <Skeleton shape="circle" width={40} />
          <div className={styles.skeletonText}>
            <Skeleton shape="text" width="40%" />
            <Skeleton lines={2} />
          </div>
        </div>
      </Block>

      <Block title="Пустое состояние и ошибки">
        <div className={styles.card}>
          <EmptyState
            title="Заявок пока нет"
            text="Новые заявки появятся здесь, как только их создадут диспетчеры или жители."
            action={<Button icon={<IconPlus size={18} />}>Создать заявку</Button>}
          />
        </div>
        <div className={styles.card}>
          <ErrorState
            message="Не удалось связаться с сервером. Проверьте сеть и повторите."
            onRetry={() => undefined}
          />
        </div>
        <InlineError message="Слишком много запросов. Повторите позже." onRetry={() => undefined} />
      </Block>

      <Block title="QR-код">
        <div className={styles.qrRow}>
          <QrCode value="https://velmo.ru/link?dl=design-system-sample" size={160} label="Пример QR-кода" />
          <div>
            <p className={styles.typeStrong}>Вход с телефона</p>
            <p className={styles.typeMuted}>Отсканируйте QR-код в приложении Velmo на телефоне.</p>
          </div>
        </div>
      </Block>

      <Block title="Форма входа">
        <div className={styles.signIn}>
          <p className={styles.typeXl}>Вход в кабинет Velmo</p>
          <p className={styles.typeMuted}>Вход по коду из письма. Укажите почту аккаунта Velmo.</p>
          <TextField label="Почта" type="email" placeholder="name@company.ru" size="l" />
          <Button size="l" fullWidth>
            Получить код
          </Button>
          <Divider label="или" />
          <div className={styles.row}>
            <Button variant="secondary" fullWidth>
              Войти по паролю
            </Button>
          </div>
        </div>
      </Block>
    </div>
  );
}
