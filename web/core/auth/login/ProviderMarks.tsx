// Small marks of the linked-account providers for their buttons: a letter on the provider's colour.
import styles from './LoginForm.module.css';

export function YandexMark() {
  return (
    <svg
      width="20"
      height="20"
      viewBox="0 0 20 20"
      aria-hidden
      focusable="false"
      className={styles.providerMark}
    >
      <circle cx="10" cy="10" r="10" fill="#fc3f1d" />
      <path
        d="M11.2 15.5V5.6h-1c-1.7 0-2.7.9-2.7 2.3 0 1.6.7 2.3 2 3.2l1.1.7-3 3.7H6l2.7-3.4C7.3 11 6.4 9.9 6.4 8c0-2.2 1.6-3.6 3.8-3.6h2.4v11.1Z"
        fill="#fff"
      />
    </svg>
  );
}

export function MaxMark() {
  return (
    <svg
      width="20"
      height="20"
      viewBox="0 0 20 20"
      aria-hidden
      focusable="false"
      className={styles.providerMark}
    >
      <defs>
        <linearGradient id="velmo-max-mark" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#2f7cff" />
          <stop offset="1" stopColor="#8a3ffc" />
        </linearGradient>
      </defs>
      <rect width="20" height="20" rx="6" fill="url(#velmo-max-mark)" />
      <path d="M5.5 14V6.5h1.4L10 10.6l3.1-4.1h1.4V14H13V9l-3 3.9L7 9v5Z" fill="#fff" />
    </svg>
  );
}
