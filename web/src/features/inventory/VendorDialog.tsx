import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import type { Vendor } from '../../shared/records';
import { Field, TextInput } from '../../shared/ui/controls';
import { RecordDialog } from '../../shared/ui/RecordDialog';

/** 0 as the id for a new vendor: it is stored without one. */
export type VendorDraft = Vendor;

/** A vendor's details. Deleting one keeps its purchases, which then show no vendor. */
export function VendorDialog({ draft: start, onDone, onClose }: { draft: VendorDraft; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const [draft, setDraft] = useState(start);
  const edit = (change: Partial<VendorDraft>) => setDraft((d) => ({ ...d, ...change }));
  const stored = start.id !== 0;
  const { id, ...fields } = draft;

  return (
    <RecordDialog
      title={stored ? t('Edit vendor') : t('New vendor')}
      remove={stored ? { run: () => api.crudDelete('vendors', id), done: t('Deleted') } : undefined}
      check={draft.name.trim() ? { row: stored ? { id, ...fields } : fields } : { problem: t('A vendor needs a name.') }}
      save={{ run: (row) => api.crudSave('vendors', row), done: t('Vendor saved') }}
      onDone={onDone}
      onClose={onClose}
    >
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
    </RecordDialog>
  );
}
