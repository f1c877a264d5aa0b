// "Оформление": the theme, the accent colour and the background of the cabinet.
import {
  accentOptions,
  appearanceStore,
  backgroundOptions,
  themeOptions,
  type AccentColour,
  type BackgroundStyle,
  type ThemeSetting,
} from '../../../appearance/appearanceStore';
import { shallowEqual, useStore } from '../../../store/useStore';
import { DropdownMenu, IconButton, IconMoon, IconSun } from '../../../ui';

const choices = (s: ReturnType<typeof appearanceStore.getState>) => ({
  theme: s.theme,
  accent: s.accent,
  background: s.background,
  dark: s.theme === 'dark' || (s.theme === 'system' && s.systemDark),
});

export function ThemeToggle() {
  const state = useStore(appearanceStore, choices, shallowEqual);
  return (
    <DropdownMenu
      label="Оформление"
      align="end"
      entries={[
        { type: 'label', label: 'Тема' },
        {
          type: 'radio',
          value: state.theme,
          onValueChange: (value) => appearanceStore.setTheme(value as ThemeSetting),
          options: themeOptions,
        },
        { type: 'separator' },
        { type: 'label', label: 'Акцентный цвет' },
        {
          type: 'radio',
          value: state.accent,
          onValueChange: (value) => appearanceStore.setAccent(value as AccentColour),
          options: accentOptions,
        },
        { type: 'separator' },
        { type: 'label', label: 'Фон' },
        {
          type: 'radio',
          value: state.background,
          onValueChange: (value) => appearanceStore.setBackground(value as BackgroundStyle),
          options: backgroundOptions,
        },
      ]}
      trigger={
        <IconButton
          label="Оформление"
          tooltip={false}
          icon={state.dark ? <IconMoon size={18} /> : <IconSun size={18} />}
        />
      }
    />
  );
}
