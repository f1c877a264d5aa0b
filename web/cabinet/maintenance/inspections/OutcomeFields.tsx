// The fields every inspection form shares: result, the defects flag and photos.
import { Checkbox } from '../../../core/ui';
import { noRemarks } from '../shared/inspectionRecords';
import type { PhotoUploads } from './usePhotoUploads';
import styles from '../shared/journalList.module.css';

export interface OutcomeValue {
  text: string;
  hasDefects: boolean;
}

export function OutcomeFields({
  value,
  onChange,
  uploads,
  disabled,
}: {
  value: OutcomeValue;
  onChange(value: OutcomeValue): void;
  uploads: PhotoUploads;
  disabled?: boolean;
}) {
  return (
    <>
      <label className={styles.fieldLabel}>
        Результаты осмотра
        <textarea
          className={styles.textarea}
          placeholder={noRemarks}
          value={value.text}
          disabled={disabled}
          onChange={(event) => onChange({ ...value, text: event.target.value })}
        />
      </label>
      <Checkbox
        label="Выявлены неисправности"
        checked={value.hasDefects}
        disabled={disabled}
        onCheckedChange={(checked) => onChange({ ...value, hasDefects: checked === true })}
      />
      <label className={styles.fieldLabel}>
        Добавить фото
        <input
          type="file"
          accept="image/*"
          multiple
          disabled={disabled}
          onChange={(event) => {
            const files = [...(event.target.files ?? [])];
            event.target.value = '';
            if (files.length) uploads.add(files);
          }}
        />
      </label>
    </>
  );
}
