// The public page of the desktop edition: the installer of the visitor's platform first.
import { useEffect, useRef, useState } from 'react';
import { buildSettings } from '../../core/config/buildSettings';
import { Button, buttonClassName, Select, toast } from '../../core/ui';
import { choosePlatform, desktopRelease, releaseLine, type DesktopPlatform } from './desktopRelease';
import styles from './DownloadPage.module.css';

export const copiedForMs = 1600;

const release = desktopRelease(buildSettings.publicWebOrigin);
const platformOptions = (Object.keys(release.platforms) as DesktopPlatform[]).map((id) => ({
  value: id,
  label: release.platforms[id].name,
}));

function CopyFileName({ file }: { file: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(file);
    } catch {
      toast.show({ tone: 'danger', text: 'Не удалось скопировать. Выделите имя файла и скопируйте его.' });
      return;
    }
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), copiedForMs);
  };

  return (
    <Button variant="secondary" size="s" onClick={() => void copy()} aria-live="polite">
      {copied ? 'Скопировано' : 'Скопировать имя файла'}
    </Button>
  );
}

export default function DownloadPage() {
  const [platform, setPlatform] = useState<DesktopPlatform>(() =>
    choosePlatform(navigator.userAgent ?? '', navigator.platform ?? ''),
  );
  const chosen = release.platforms[platform];

  return (
    <div className={styles.page}>
      <header className={styles.header}>
        <span className={styles.wordmark}>Velmo</span>
      </header>
      <main className={styles.main}>
        <h1 className={styles.heading}>Velmo на рабочем столе</h1>
        <p className={styles.lead}>Диспетчерская в отдельном окне — не теряется среди вкладок браузера.</p>

        <section className={styles.card} aria-label="Загрузка" data-platform={platform}>
          <div className={styles.actions}>
            <a className={buttonClassName({ size: 'l' })} href={chosen.url} data-testid="download-link">
              {`Скачать ${chosen.extension}`}
            </a>
            <Select
              className={styles.platform}
              label="Платформа"
              labelHidden
              options={platformOptions}
              value={platform}
              onValueChange={(value) => setPlatform(value as DesktopPlatform)}
            />
          </div>
          <div className={styles.file}>
            <code className={styles.fileName} data-testid="download-file">
              {chosen.file}
            </code>
            <CopyFileName key={chosen.file} file={chosen.file} />
          </div>
          <p className={styles.line}>{releaseLine(release, platform)}</p>
        </section>

        <section className={styles.android} aria-label="Android">
          <a href={release.android.url} className={styles.androidLink}>
            {release.android.file}
          </a>
          <span className={styles.line}>{release.android.requirements}</span>
        </section>
      </main>
    </div>
  );
}
