import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { Field, Select, TextInput } from '../../shared/ui/controls';
import { RecordDialog } from '../../shared/ui/RecordDialog';
import { tableDraft, tableToSave } from './tableSetup';
import type { Area, DiningTable } from '../../shared/records';

/** One dining table; choosing another area moves it there. It closes only once the program stored the change. */
export function TableDialog({
  table,
  areaId,
  areas,
  tables,
  onDone,
  onClose,
}: {
  table?: DiningTable;
  areaId: number;
  areas: readonly Area[];
  tables: readonly DiningTable[];
  onDone: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const [draft, setDraft] = useState(() => tableDraft(table, areaId, tables));
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const saved = tableToSave(draft);

  return (
    <RecordDialog
      title={table ? t('Edit table') : t('New table')}
      remove={table ? { run: () => api.deleteTable(table.id), done: t('Table deleted') } : undefined}
      check={saved ? { row: saved } : { problem: t('A table needs a name, at least 1 seat and a whole number as its display order.') }}
      save={{ run: (row) => api.saveTable(row), done: t('Table saved') }}
      onDone={onDone}
      onClose={onClose}
    >
      <Field label={t('Table name')}>
        <TextInput placeholder="T1" value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
      </Field>
      <Field label={t('Seats')}>
        <TextInput type="number" min={1} step={1} value={draft.seats} onChange={(e) => edit({ seats: e.target.value })} />
      </Field>
      <Field label={t('Area')}>
        <Select value={String(draft.areaId)} onChange={(e) => edit({ areaId: Number(e.target.value) })}>
          {areas.map((area) => (
            <option key={area.id} value={area.id}>
              {area.name}
            </option>
          ))}
        </Select>
      </Field>
      <Field label={t('Display order')}>
        <TextInput type="number" step={1} value={draft.sort} onChange={(e) => edit({ sort: e.target.value })} />
      </Field>
    </RecordDialog>
  );
}
