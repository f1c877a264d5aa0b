// The sidebar's search block: the search trigger and the quick actions the areas offer.
import { Button, IconButton, IconPlus, IconSearch } from '../../../ui';
import { useStore } from '../../../store/useStore';
import { canNavIn, type CapabilitiesState } from '../../access/capabilitiesStore';
import { useCapabilities } from '../../access/useCapabilities';
import { useAreas } from '../../areas/AreasContext';
import { useWorkspaceController } from '../../workspace/CabinetWorkspace';
import { railMode } from '../sidebar/railMode';
import styles from './SearchBlock.module.css';

const rightsState = (s: CapabilitiesState) => s;

export function SearchBlock({ onSearch }: { onSearch(): void }) {
  const { quickActions } = useAreas();
  const controller = useWorkspaceController();
  const rights = useCapabilities(rightsState);
  const rail = useStore(railMode, (s) => s.rail);
  const actions = quickActions.filter((action) => !action.right || canNavIn(rights, action.right));
  const run = (action: (typeof actions)[number]) =>
    action.run ? action.run() : controller.open(action.href);
  return (
    <div className={styles.block} data-rail={rail || undefined}>
      {rail ? (
        <IconButton label="Поиск" icon={<IconSearch size={18} />} onClick={onSearch} />
      ) : (
        <button type="button" className={styles.search} onClick={onSearch}>
          <IconSearch size={16} />
          <span>Поиск</span>
          <kbd className={styles.kbd}>Ctrl K</kbd>
        </button>
      )}
      {actions.map((action) =>
        rail ? (
          <IconButton
            key={action.id}
            label={action.label}
            icon={<IconPlus size={18} />}
            onClick={() => run(action)}
          />
        ) : (
          <Button key={action.id} size="s" variant="secondary" onClick={() => run(action)}>
            {action.label}
          </Button>
        ),
      )}
    </div>
  );
}
