import { SetPassword } from './SetPassword';

export default function AcceptInvitePage() {
  return <SetPassword variant="invite" />;
}
