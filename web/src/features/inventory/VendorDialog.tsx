import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import type { Vendor } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Field, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';

/** 0 as the id for a new vendor: it is stored without one. */
export type VendorDraft = Vendor;

/** A vendor's details. Deleting one keeps its purchases, which then show no vendor. */
export function VendorDialog({ draft: start, onDone, onClose }: { draft: VendorDraft; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const run = useAction();
  const [draft, setDraft] = useState(start);
  const edit = (change: Partial<VendorDraft>) => setDraft((d) => ({ ...d, ...change }));
  const stored = start.id !== 0;

  const finish = async (action: () => Promise<unknown>, text: string) => {
    const done = await run(async () => {
      await action();
      await onDone();
      return true;
    }, text);
    if (done) onClose();
  };
  const { id, ...fields } = draft;
  const save = () => finish(() => api.crudSave('vendors', stored ? { id, ...fields } : fields), t('Vendor saved'));

  return (
    <Dialog
      title={stored ? t('Edit vendor') : t('New vendor')}
      width="small"
      onClose={onClose}
      footer={
        <>
          {stored ? (
            <Button variant="ghost" className="inventory-delete" onClick={() => finish(() => api.crudDelete('vendors', id), t('Deleted'))}>
              {t('Delete')}
            </Button>
          ) : null}
          <DialogButtons onCancel={onClose} disabled={!draft.name.trim()} onClick={save}>
            {t('Save')}
          </DialogButtons>
        </>
      }
    >
      <div className="inventory-fields">
        <Field label={t('Name')}>
          <TextInput value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
        </Field>
        <Field label={t('Mobile')}>
          <TextInput type="tel" value={draft.phone} onChange={(e) => edit({ phone: e.target.value })} />
        </Field>
        <Field label={t('GSTIN')}>
          <TextInput value={draft.gstin} onChange={(e) => edit({ gstin: e.target.value.toUpperCase() })} />
        </Field>
        <Field label={t('Address')}>
          <TextInput value={draft.address} onChange={(e) => edit({ address: e.target.value })} />
        </Field>
      </div>
    </Dialog>
  );
}
