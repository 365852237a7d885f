import { useState } from 'react';
import { api } from '../../shared/api';
import { errorText } from '../../shared/errors';
import { useT } from '../../shared/i18n/language';
import { listOf } from '../../shared/newest';
import { useSettings } from '../../shared/settings';
import { Dialog } from '../../shared/ui/Dialog';
import { DialogButtons, Field, TextInput } from '../../shared/ui/controls';
import { TALLY_LEDGERS, exportBill, folderOf, gstRateSummaryCsv, gstRegisterCsv, ledgerNames, tallyXml } from './accountant';
import { periodName } from './period';

/** The three files for the accountant for a period, with the ledger names the accountant may change. */
export function AccountantExport({ from, to, onClose }: { from: string; to: string; onClose: () => void }) {
  const t = useT();
  const { settings, reload } = useSettings();
  const [names, setNames] = useState<Record<string, string>>(() => ({
    tally_company: settings.tally_company ?? '',
    ...ledgerNames(settings),
  }));
  const [showNames, setShowNames] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState('');
  const [done, setDone] = useState('');

  const save = async () => {
    setBusy(true);
    setFailure('');
    setDone('');
    try {
      await api.saveSettings(names);
      await reload();
      const bills = listOf(await api.accountsExport(from, to)).map(exportBill);
      const name = periodName({ from, to });
      const xmlPath = await api.saveExport(`tally-sales-${name}.xml`, tallyXml(bills, names));
      await api.saveExport(`gst-sales-register-${name}.csv`, gstRegisterCsv(bills));
      const report = await api.salesReport(from, to);
      await api.saveExport(`gst-rate-summary-${name}.csv`, gstRateSummaryCsv(report));
      setDone(t('{n} {n|bill|bills} exported to {folder}', { n: bills.length, folder: folderOf(xmlPath) }));
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const files: Array<[string, string]> = [
    ['Tally file (.xml)', 'one sales entry per day. In Tally: Gateway → Import → Vouchers.'],
    ['GST sales register (.csv)', 'every bill with taxable value, CGST, SGST and payment mode.'],
    ['GST rate summary (.csv)', 'totals per GST rate and HSN, for GSTR-1 / GSTR-3B.'],
  ];
  return (
    <Dialog
      title={t('Export for your accountant')}
      onClose={onClose}
      width="medium"
      footer={
        <DialogButtons onCancel={onClose} cancelText={t('Close')} disabled={busy} onClick={save}>
          {t('Save the 3 files')}
        </DialogButtons>
      }
    >
      <p className="dialog-text">{t('Bills from {from} to {to}. Three files go to Documents/Lumvaro Exports:', { from, to })}</p>
      <ul className="reports-files">
        {files.map(([file, what]) => (
          <li key={file}>
            <b>{t(file)}</b> — {t(what)}
          </li>
        ))}
      </ul>
      <button type="button" className="reports-link" aria-expanded={showNames} onClick={() => setShowNames(!showNames)}>
        {showNames ? t('Hide Tally ledger names') : t('Tally ledger names (ask your accountant)')}
      </button>
      {showNames ? (
        <div className="reports-ledgers">
          <Field label={t('Tally company name (optional)')}>
            <TextInput value={names.tally_company} onChange={(event) => setNames({ ...names, tally_company: event.target.value })} />
          </Field>
          {TALLY_LEDGERS.map(({ key, label }) => (
            <Field key={key} label={t(label)}>
              <TextInput value={names[key]} onChange={(event) => setNames({ ...names, [key]: event.target.value })} />
            </Field>
          ))}
        </div>
      ) : null}
      {failure ? (
        <div className="reports-error" role="alert">
          {failure}
        </div>
      ) : null}
      {done ? (
        <div className="reports-done" role="status">
          {done}
        </div>
      ) : null}
    </Dialog>
  );
}
