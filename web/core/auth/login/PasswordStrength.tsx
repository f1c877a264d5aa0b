// A new password's field with the rules it must meet, each marked as met while the person types.
import { useId } from 'react';
import { TextField, type TextFieldProps } from '../../ui';
import { passwordRules } from './registrationRules';
import styles from './Registration.module.css';

export function PasswordStrength({ value, ...field }: TextFieldProps & { value: string }) {
  const rulesId = useId();
  return (
    <>
      <TextField
        {...field}
        type="password"
        autoComplete="new-password"
        value={value}
        aria-describedby={rulesId}
      />
      <ul id={rulesId} className={styles.rules} aria-label="Требования к паролю">
        {passwordRules(value).map((rule) => (
          <li key={rule.text} data-met={rule.met}>
            {rule.text}
          </li>
        ))}
      </ul>
    </>
  );
}
