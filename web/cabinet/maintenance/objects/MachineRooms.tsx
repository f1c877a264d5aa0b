// The machine rooms of one object, one opened room with its key sets, and their dialog.
import { useState } from 'react';
import {
  Button,
  buttonClassName,
  EmptyState,
  ErrorState,
  IconArrowLeft,
  IconPlus,
  Skeleton,
} from '../../../core/ui';
import { countLabel } from '../../../core/ui/plural';
import {
  keySetStateLabels,
  type KeySetRecord,
  type LiftRecord,
  type MachineRoomRecord,
} from '../shared/registry';
import { keySetWords, keyWords } from '../shared/words';
import { MachineRoomDialog, type RoomDialogTarget } from './MachineRoomDialog';
import { objectsApi } from './objectsApi';
import { PhotoGallery } from './PhotoGallery';
import { useLoad } from '../shared/useLoad';
import { useLiveReload } from '../shared/useLiveReload';
import { useRights } from '../shared/useRights';
import styles from './registry.module.css';

export interface MachineRoomsProps {
  objectId: string;
  lifts: readonly LiftRecord[];
}

const roomsFailed = 'Не удалось загрузить помещения. Повторите.';
const roomFailed = 'Не удалось загрузить помещение. Повторите.';

function roomPlace(room: MachineRoomRecord): string {
  const parts = [
    room.entrance ? `Подъезд ${room.entrance}` : '',
    room.floorLabel ? `Этаж ${room.floorLabel}` : '',
  ];
  return parts.filter(Boolean).join(' · ') || room.address || '';
}

export function MachineRooms({ objectId, lifts }: MachineRoomsProps) {
  const can = useRights();
  const [openRoomId, setOpenRoomId] = useState<string | null>(null);
  const [dialog, setDialog] = useState<RoomDialogTarget | null>(null);
  // Bumped after a save of the opened room, so it loads again.
  const [roomReload, setRoomReload] = useState(0);
  const rooms = useLoad(objectId, (signal) => objectsApi.machineRooms(objectId, signal), roomsFailed);
  useLiveReload(['machine_rooms', 'key_sets'], rooms.reload);
  const mayManage = can('objects.room.manage');

  const onSaved = (roomId: string) => {
    setDialog(null);
    rooms.reload();
    if (openRoomId === roomId) setRoomReload((n) => n + 1);
    setOpenRoomId(roomId);
  };

  return (
    <>
      {openRoomId ? (
        <OpenRoom
          key={`${openRoomId}#${roomReload}`}
          roomId={openRoomId}
          mayManage={mayManage}
          onBack={() => setOpenRoomId(null)}
          onEdit={(room) => setDialog({ kind: 'room', room })}
          onEditSet={(set) => setDialog({ kind: 'set', roomId: openRoomId, set })}
          onAddSet={() => setDialog({ kind: 'set', roomId: openRoomId, set: null })}
        />
      ) : (
        <>
          <div className={styles.sectionHead}>
            <h3 className={styles.sectionTitle}>Помещения</h3>
            <span className={styles.meta}>
              {can('keys.view') && (
                <a
                  className={buttonClassName({ variant: 'link' })}
                  href={`/cabinet/keys/?object=${encodeURIComponent(objectId)}`}
                >
                  Выдачи ключей
                </a>
              )}
              {mayManage && (
                <Button
                  size="s"
                  variant="secondary"
                  icon={<IconPlus size={16} />}
                  onClick={() => setDialog({ kind: 'room', room: null })}
                >
                  Добавить
                </Button>
              )}
            </span>
          </div>
          {rooms.error && !rooms.data ? (
            <ErrorState message={roomsFailed} onRetry={rooms.reload} />
          ) : !rooms.data ? (
            <Skeleton lines={3} />
          ) : rooms.data.length === 0 ? (
            <EmptyState title="Помещения не добавлены." />
          ) : (
            <ul className={styles.list} aria-label="Помещения объекта">
              {rooms.data.map((room) => (
                <li key={room.id}>
                  <button type="button" className={styles.row} onClick={() => setOpenRoomId(String(room.id))}>
                    <span className={styles.rowMain}>
                      <span className={styles.rowTitle}>{room.label || room.address}</span>
                      <span className={styles.rowText}>{roomPlace(room)}</span>
                    </span>
                    <span className={styles.rowText}>
                      {room.keySetsCount > 0
                        ? countLabel(room.keySetsCount, keySetWords)
                        : 'Комплектов ключей нет'}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      {dialog && (
        <MachineRoomDialog
          objectId={objectId}
          lifts={lifts}
          target={dialog}
          onClose={() => setDialog(null)}
          onSaved={onSaved}
        />
      )}
    </>
  );
}

function OpenRoom({
  roomId,
  mayManage,
  onBack,
  onEdit,
  onEditSet,
  onAddSet,
}: {
  roomId: string;
  mayManage: boolean;
  onBack(): void;
  onEdit(room: MachineRoomRecord): void;
  onEditSet(set: KeySetRecord): void;
  onAddSet(): void;
}) {
  const room = useLoad(roomId, (signal) => objectsApi.machineRoom(roomId, signal), roomFailed);
  const back = (
    <Button variant="ghost" size="s" icon={<IconArrowLeft size={16} />} onClick={onBack}>
      К помещениям
    </Button>
  );
  if (room.error && !room.data)
    return (
      <>
        {back}
        <ErrorState message={roomFailed} onRetry={room.reload} />
      </>
    );
  if (!room.data) return <Skeleton lines={4} />;
  const data = room.data;
  const sets = data.keySets ?? [];
  return (
    <div className={styles.form} data-testid="machine-room">
      <div className={styles.sectionHead}>
        {back}
        {mayManage && (
          <Button size="s" variant="secondary" onClick={() => onEdit(data)}>
            Изменить
          </Button>
        )}
      </div>
      <div className={styles.headings}>
        <h3 className={styles.sectionTitle}>{data.label || data.address}</h3>
        {data.address && <p className={styles.subtitle}>{data.address}</p>}
        {data.note && <p className={styles.muted}>{data.note}</p>}
      </div>
      <PhotoGallery photos={data.photos ?? []} label="Фото помещения" />
      <div className={styles.sectionHead}>
        <h4 className={styles.sectionTitle}>Комплекты ключей</h4>
        {mayManage && (
          <Button size="s" variant="secondary" icon={<IconPlus size={16} />} onClick={onAddSet}>
            Добавить
          </Button>
        )}
      </div>
      {sets.length === 0 ? (
        <p className={styles.muted}>Комплекты не добавлены.</p>
      ) : (
        <ul className={styles.list} aria-label="Комплекты ключей">
          {sets.map((set) => (
            <li key={set.id} className={styles.row}>
              <span className={styles.rowMain}>
                <span className={styles.rowTitle}>{set.label}</span>
                <span className={styles.rowText}>
                  {countLabel(set.keysCount, keyWords)} · {keySetStateLabels[set.state] ?? set.state}
                </span>
                {set.storage && <span className={styles.rowText}>Хранение: {set.storage}</span>}
                {set.opens.length > 0 && (
                  <span className={styles.rowText}>Открывает: {set.opens.join(', ')}</span>
                )}
                <span className={styles.rowText}>
                  {set.issue?.overdue ? 'Выдача просрочена' : set.issue ? 'На руках' : 'Открытой выдачи нет'}
                </span>
              </span>
              {mayManage && (
                <Button size="s" variant="ghost" onClick={() => onEditSet(set)}>
                  Изменить
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
