import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import type { StockItem } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { numberOf, stockDraft, stockToSave, units } from './inventory';

/**
 * One stock item. A new one is stored first and then given its opening stock
 * as a move; should that second step fail, the dialog stays open holding the
 * stored id, so Save again updates the same item instead of adding another,
 * and the opening move is made once.
 */
export function StockItemDialog({ item, onDone, onClose }: { item?: StockItem; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const run = useAction();
  const [draft, setDraft] = useState(() => stockDraft(item));
  const [stored, setStored] = useState<{ id: number | null; opened: boolean }>({ id: item?.id ?? null, opened: false });
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const row = stockToSave(draft, stored.id);

  const save = async () => {
    if (!row) return;
    const done = await run(async () => {
      const answer = await api.crudSave('stock_items', row);
      const id = typeof answer === 'number' && answer > 0 ? answer : stored.id;
      setStored((s) => ({ ...s, id }));
      const opening = numberOf(draft.opening);
      if (!item && opening !== 0 && !stored.opened && id) {
        await api.adjustStock(id, opening, 'adjust', 'Opening stock');
        setStored((s) => ({ ...s, opened: true }));
      }
      await onDone();
      return true;
    }, t('Saved'));
    if (done) onClose();
  };

  const remove = async () => {
    if (!item) return;
    const done = await run(async () => {
      await api.crudDelete('stock_items', item.id);
      await onDone();
      return true;
    }, t('Deleted'));
    if (done) onClose();
  };

  return (
    <Dialog
      title={item ? t('Edit stock item') : t('New stock item')}
      width="small"
      onClose={onClose}
      footer={
        <>
          {item ? (
            <Button variant="ghost" className="inventory-delete" onClick={remove}>
              {t('Delete')}
            </Button>
          ) : null}
          <DialogButtons onCancel={onClose} disabled={!row} onClick={save}>
            {t('Save')}
          </DialogButtons>
        </>
      }
    >
      <div className="inventory-fields">
        <Field label={t('Name')}>
          <TextInput placeholder={t('e.g. Paneer')} value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
        </Field>
        <Field label={t('Unit')}>
          <Select value={draft.unit} onChange={(e) => edit({ unit: e.target.value })}>
            {units.map((unit) => (
              <option key={unit} value={unit}>
                {unit}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t('Cost per unit (₹)')}>
          <TextInput type="number" min={0} value={draft.cost} onChange={(e) => edit({ cost: e.target.value })} />
        </Field>
        <Field label={t('Alert below')} hint={t('Shows as low stock')}>
          <TextInput type="number" min={0} value={draft.minQty} onChange={(e) => edit({ minQty: e.target.value })} />
        </Field>
        {item ? null : (
          <Field label={t('Opening stock')}>
            <TextInput type="number" min={0} value={draft.opening} onChange={(e) => edit({ opening: e.target.value })} />
          </Field>
        )}
      </div>
    </Dialog>
  );
}
