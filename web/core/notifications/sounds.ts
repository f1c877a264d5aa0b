// The two sounds of the cabinet, each loaded once and kept. Browsers refuse to play before the page
// was touched, so the first pointer or key press plays both muted once.
export const soundFiles = {
  notification: '/sounds/notification.wav',
  mention: '/sounds/mention.wav',
} as const;

export type SoundName = keyof typeof soundFiles;

const elements = new Map<SoundName, HTMLAudioElement>();

function audioOf(name: SoundName): HTMLAudioElement | null {
  if (typeof Audio === 'undefined') return null;
  let audio = elements.get(name);
  if (!audio) {
    audio = new Audio(soundFiles[name]);
    audio.preload = 'auto';
    elements.set(name, audio);
  }
  return audio;
}

/** Plays a sound from its start; a refused playback is ignored. */
export function playSound(name: SoundName, volume: number): void {
  const audio = audioOf(name);
  if (!audio) return;
  try {
    audio.muted = false;
    audio.volume = volume;
    audio.currentTime = 0;
    void audio.play()?.catch(() => undefined);
  } catch {
    // no sound is better than a broken page
  }
}

let unlockInstalled = false;

/** Arms the muted first playback; once per page. */
export function unlockSoundsOnFirstGesture(target: Window = window): void {
  if (unlockInstalled) return;
  unlockInstalled = true;
  const unlock = () => {
    target.removeEventListener('pointerdown', unlock, true);
    target.removeEventListener('keydown', unlock, true);
    for (const name of Object.keys(soundFiles) as SoundName[]) {
      const audio = audioOf(name);
      if (!audio) continue;
      audio.muted = true;
      void audio
        .play()
        ?.then(() => {
          audio.pause();
          audio.currentTime = 0;
          audio.muted = false;
        })
        .catch(() => {
          audio.muted = false;
        });
    }
  };
  target.addEventListener('pointerdown', unlock, true);
  target.addEventListener('keydown', unlock, true);
}
