import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import type { StockItem } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Choices, DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { formatQty, numberOf } from './inventory';

type Way = 'remove' | 'add';

/** A count that differs from the books: stock thrown away, or found. */
export function AdjustStockDialog({ item, onDone, onClose }: { item: StockItem; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const run = useAction();
  const [way, setWay] = useState<Way>('remove');
  const [reason, setReason] = useState('wastage');
  const [qty, setQty] = useState('');
  const [note, setNote] = useState('');
  const amount = numberOf(qty);

  const choose = (next: Way) => {
    setWay(next);
    setReason(next === 'add' ? 'adjust' : 'wastage');
  };

  const save = async () => {
    const done = await run(async () => {
      await api.adjustStock(item.id, way === 'remove' ? -amount : amount, reason, note);
      await onDone();
      return true;
    }, t('Stock updated'));
    if (done) onClose();
  };

  return (
    <Dialog
      title={t('Adjust {name}', { name: item.name })}
      width="small"
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose} problem={amount > 0 ? null : t('Type a quantity above 0.')} onClick={save}>
          {t('Save')}
        </DialogButtons>
      }
    >
      <div className="inventory-fields">
        <p className="inventory-line">
          {t('Current:')} <strong>{formatQty(item.qty)} {item.unit}</strong>
        </p>
        <Choices
          label={t('Remove or add')}
          options={[
            ['remove', t('Remove stock')],
            ['add', t('Add stock')],
          ]}
          value={way}
          onChange={choose}
        />
        <Field label={t('Quantity ({unit})', { unit: item.unit })}>
          <TextInput type="number" min={0} value={qty} onChange={(e) => setQty(e.target.value)} />
        </Field>
        <Field label={t('Reason')}>
          <Select value={reason} onChange={(e) => setReason(e.target.value)}>
            {way === 'remove' ? (
              <>
                <option value="wastage">{t('Wastage')}</option>
                <option value="adjust">{t('Correction')}</option>
              </>
            ) : (
              <option value="adjust">{t('Correction / found')}</option>
            )}
          </Select>
        </Field>
        <Field label={t('Note')}>
          <TextInput value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
      </div>
    </Dialog>
  );
}
