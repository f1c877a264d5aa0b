import { SetPassword } from './SetPassword';

export default function ResetPasswordPage() {
  return <SetPassword variant="reset" />;
}
