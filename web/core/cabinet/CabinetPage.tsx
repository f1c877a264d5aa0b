import { CabinetLayout } from './gate/CabinetLayout';

// Every cabinet address loads this page; the workspace opens the address in its tab.
export default function CabinetPage() {
  return <CabinetLayout />;
}
