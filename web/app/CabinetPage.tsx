import { CabinetLayout } from '../core/cabinet/gate/CabinetLayout';
import { cabinetAreas } from './cabinetAreas';

// Every cabinet address loads this page; the workspace opens the address in its tab.
export default function CabinetPage() {
  return <CabinetLayout areas={cabinetAreas} />;
}
