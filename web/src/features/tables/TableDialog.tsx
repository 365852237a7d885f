import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import type { Area, DiningTable } from '../../shared/orders';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { tableDraft, tableToSave } from './tableSetup';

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
  const run = useAction();
  const [draft, setDraft] = useState(() => tableDraft(table, areaId, tables));
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const saved = tableToSave(draft);

  const finish = async (action: () => Promise<unknown>, text: string) => {
    const done = await run(async () => {
      await action();
      await onDone();
      return true;
    }, text);
    if (done) onClose();
  };

  return (
    <Dialog
      title={table ? t('Edit table') : t('New table')}
      width="small"
      onClose={onClose}
      footer={
        <>
          {table ? (
            <Button variant="ghost" className="tables-delete" onClick={() => finish(() => api.deleteTable(table.id), t('Table deleted'))}>
              {t('Delete')}
            </Button>
          ) : null}
          <DialogButtons onCancel={onClose} disabled={!saved} onClick={() => saved && finish(() => api.saveTable(saved), t('Table saved'))}>
            {t('Save')}
          </DialogButtons>
        </>
      }
    >
      <div className="tables-dialog-fields">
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
      </div>
    </Dialog>
  );
}
