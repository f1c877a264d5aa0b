import { useState } from 'react';
import {
  applyTheme,
  Button,
  ConfirmDialog,
  Dialog,
  DialogClose,
  DropdownMenu,
  IconButton,
  IconLogOut,
  IconMore,
  IconSettings,
  IconUser,
  Select,
  Tabs,
  TextField,
  toast,
  Tooltip,
  type ThemeChoice,
} from '../../core/ui';
import { DesignGallery } from './DesignGallery';
import styles from './DesignPage.module.css';

const themeChoices: ReadonlyArray<{ value: ThemeChoice; label: string }> = [
  { value: 'light', label: 'Светлая' },
  { value: 'dark', label: 'Темная' },
  { value: 'system', label: 'Как в системе' },
];

function readTheme(): ThemeChoice {
  const chosen = document.documentElement.getAttribute('data-theme');
  return chosen === 'light' || chosen === 'dark' ? chosen : 'system';
}

function Overlays() {
  const [confirmTries, setConfirmTries] = useState(0);
  const [density, setDensity] = useState('comfortable');

  return (
    <div className={styles.overlays}>
      <Dialog
        trigger={<Button variant="secondary">Открыть диалог</Button>}
        title="Новый объект"
        description="Адрес и тип объекта можно изменить позже."
        footer={
          <>
            <DialogClose asChild>
              <Button variant="secondary">Отмена</Button>
            </DialogClose>
            <DialogClose asChild>
              <Button>Создать</Button>
            </DialogClose>
          </>
        }
      >
        <div className={styles.stack}>
          <TextField label="Адрес" placeholder="г. Новосибирск, ул. Ленина, 1" />
          <Select
            label="Тип объекта"
            options={[
              { value: 'house', label: 'Жилой дом' },
              { value: 'office', label: 'Бизнес-центр' },
            ]}
          />
        </div>
      </Dialog>

      <ConfirmDialog
        trigger={<Button variant="danger">Удалить лифт</Button>}
        title="Удалить лифт?"
        description="Лифт № 3 и его история обслуживания будут удалены."
        confirmLabel="Удалить"
        tone="danger"
        onConfirm={async () => {
          // The first try fails on purpose, to show how a failed action reads inside the dialog.
          setConfirmTries((n) => n + 1);
          await new Promise((done) => setTimeout(done, 600));
          if (confirmTries === 0) throw new Error('Не удалось удалить лифт. Повторите позже.');
          toast.show({ text: 'Лифт удален.', tone: 'success' });
        }}
      />

      <DropdownMenu
        label="Аккаунт"
        trigger={
          <Button variant="secondary" iconEnd={<IconMore size={18} />}>
            Меню
          </Button>
        }
        entries={[
          { type: 'label', label: 'Иван Петров' },
          { label: 'Профиль', icon: <IconUser size={18} />, onSelect: () => toast.show({ text: 'Профиль' }) },
          { label: 'Настройки', icon: <IconSettings size={18} />, shortcut: 'Ctrl+,' },
          { type: 'separator' },
          {
            type: 'radio',
            value: density,
            onValueChange: setDensity,
            options: [
              { value: 'comfortable', label: 'Обычные строки' },
              { value: 'compact', label: 'Компактные строки' },
            ],
          },
          { type: 'separator' },
          { label: 'Выйти', icon: <IconLogOut size={18} />, danger: true },
        ]}
      />

      <Tooltip content="Подсказка появляется при наведении и фокусе">
        <Button variant="ghost">Подсказка</Button>
      </Tooltip>

      <Button
        variant="secondary"
        onClick={() => toast.show({ text: 'Изменения сохранены.', tone: 'success' })}
      >
        Уведомление
      </Button>
      <Button
        variant="secondary"
        onClick={() =>
          toast.show({
            text: 'Запись перемещена в корзину.',
            action: {
              label: 'Отменить',
              onClick: () => toast.show({ text: 'Удаление отменено.', tone: 'info' }),
            },
          })
        }
      >
        Уведомление с действием
      </Button>
      <Button
        variant="secondary"
        onClick={() =>
          toast.show({
            title: 'Нет соединения',
            text: 'Не удалось связаться с сервером. Проверьте сеть и повторите.',
            tone: 'danger',
          })
        }
      >
        Ошибка
      </Button>
      <IconButton label="Настройки" variant="secondary" icon={<IconSettings />} />
    </div>
  );
}

/** The components of the web client in both themes, for designers, developers and browser tests. */
export default function DesignPage() {
  const [theme, setTheme] = useState<ThemeChoice>(readTheme);

  const chooseTheme = (value: string) => {
    const choice = value as ThemeChoice;
    applyTheme(choice);
    setTheme(choice);
  };

  return (
    <div className={styles.page}>
      <header className={styles.header}>
        <div className={styles.brand}>
          <span className={styles.logo} aria-hidden>
            V
          </span>
          <div>
            <h1 className={styles.title}>Дизайн-система</h1>
            <p className={styles.subtitle}>Токены и компоненты веб-клиента Velmo</p>
          </div>
        </div>
        <Tabs
          label="Тема страницы"
          variant="segmented"
          items={themeChoices}
          value={theme}
          onValueChange={chooseTheme}
        />
      </header>

      <main className={styles.main}>
        <section className={styles.section} aria-labelledby="design-overlays">
          <h2 id="design-overlays" className={styles.sectionTitle}>
            Окна, меню и уведомления
          </h2>
          <p className={styles.sectionText}>Открываются поверх страницы в теме страницы.</p>
          <Overlays />
        </section>

        <div className={styles.themes}>
          <section
            data-theme="light"
            data-testid="design-light"
            className={styles.themePanel}
            aria-labelledby="design-light"
          >
            <h2 id="design-light" className={styles.sectionTitle}>
              Светлая тема
            </h2>
            <DesignGallery />
          </section>
          <section
            data-theme="dark"
            data-testid="design-dark"
            className={styles.themePanel}
            aria-labelledby="design-dark"
          >
            <h2 id="design-dark" className={styles.sectionTitle}>
              Темная тема
            </h2>
            <DesignGallery />
          </section>
        </div>
      </main>
    </div>
  );
}
