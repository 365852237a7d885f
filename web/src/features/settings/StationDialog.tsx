import { useState } from 'react';
import { api } from '../../shared/api';
import { useEventHub } from '../../shared/eventHub';
import { useT } from '../../shared/i18n/language';
import type { Printer } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { stationDraft, stationRow } from './printers';

/** One kitchen station's network printer; it closes only once the program stored the change. */
export function StationDialog({ station, onClose }: { station?: Printer; onClose: () => void }) {
  const t = useT();
  const run = useAction();
  const { reloadPrinters } = useEventHub();
  const [draft, setDraft] = useState(() => stationDraft(station));
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const problem = !draft.name.trim() ? t('A station needs a name.') : !draft.host.trim() ? t("Type the printer's IP address.") : null;

  const save = async () => {
    if (problem !== null) return;
    const done = await run(async () => {
      await api.crudSave('printers', stationRow(draft));
      await reloadPrinters();
      return true;
    }, t('Saved'));
    if (done) onClose();
  };
  const remove = async () => {
    if (draft.id === undefined) return;
    const id = draft.id;
    const done = await run(async () => {
      await api.crudDelete('printers', id);
      await reloadPrinters();
      return true;
    }, t('Deleted'));
    if (done) onClose();
  };

  return (
    <Dialog
      title={station ? t('Edit station') : t('New kitchen station')}
      width="small"
      onClose={onClose}
      footer={
        <>
          {station ? (
            <Button variant="ghost" className="settings-delete" onClick={remove}>
              {t('Delete')}
            </Button>
          ) : null}
          <DialogButtons onCancel={onClose} problem={problem} onClick={save}>
            {t('Save')}
          </DialogButtons>
        </>
      }
    >
      <div className="settings-dialog-fields">
        <Field label={t('Station name')}>
          <TextInput placeholder="Bar" value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
        </Field>
        <Field label={t('Printer IP')}>
          <TextInput placeholder="192.168.1.101" value={draft.host} onChange={(e) => edit({ host: e.target.value })} />
        </Field>
        <Field label={t('Port')}>
          <TextInput type="number" value={draft.port} onChange={(e) => edit({ port: e.target.value })} />
        </Field>
        <Field label={t('Paper')}>
          <Select value={draft.paperWidth === '32' ? '32' : '48'} onChange={(e) => edit({ paperWidth: e.target.value })}>
            <option value="48">{t('80 mm')}</option>
            <option value="32">{t('58 mm')}</option>
          </Select>
        </Field>
      </div>
    </Dialog>
  );
}
