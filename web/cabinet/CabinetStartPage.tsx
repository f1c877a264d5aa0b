import styles from './CabinetStartPage.module.css';

// The cabinet's start page until the gate and the workspace are built.
export default function CabinetStartPage() {
  return (
    <main className={styles.page} data-testid="cabinet-start">
      <h1 className={styles.title}>Velmo</h1>
      <p className={styles.text}>Рабочий кабинет и штаб лифтовой компании.</p>
    </main>
  );
}
