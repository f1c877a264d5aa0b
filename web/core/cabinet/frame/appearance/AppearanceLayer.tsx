// Applies the chosen look to the page and draws the gradient background behind the frame. Chat
// pages stay neutral and plain. The gradient stops moving while the page is hidden.
import { useEffect, useState } from 'react';
import { appearanceStore, applyAppearance } from '../../../appearance/appearanceStore';
import { useStore } from '../../../store/useStore';
import styles from './AppearanceLayer.module.css';

const whole = (s: ReturnType<typeof appearanceStore.getState>) => s;

export function AppearanceLayer({ plain }: { plain: boolean }) {
  const state = useStore(appearanceStore, whole);
  const [hidden, setHidden] = useState(() => document.visibilityState === 'hidden');

  useEffect(() => appearanceStore.follow(), []);
  useEffect(() => {
    applyAppearance(state, { plain });
  }, [state, plain]);
  useEffect(() => {
    const onVisibility = () => setHidden(document.visibilityState === 'hidden');
    document.addEventListener('visibilitychange', onVisibility);
    return () => document.removeEventListener('visibilitychange', onVisibility);
  }, []);

  if (plain || state.background !== 'gradient') return null;
  return (
    <div
      className={styles.mesh}
      data-paused={hidden || undefined}
      aria-hidden
      data-testid="appearance-gradient"
    />
  );
}
