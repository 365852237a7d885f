import { Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { localDate } from '../../shared/dates';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import type { StockItem, VendorDue } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { lineAmount, paidNow, purchaseLines, purchaseTotal, rateOf, type PurchaseDraftLine } from './inventory';

/** A vendor's bill: its lines raise the stock and set each item's cost to the rate paid. */
export function PurchaseDialog({
  stock,
  vendors,
  onDone,
  onClose,
}: {
  stock: StockItem[];
  vendors: VendorDue[];
  onDone: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const freshLine = (key: number): PurchaseDraftLine => ({ key, stockItemId: stock[0].id, qty: '', rate: rateOf(stock[0].id, stock) });
  const [vendorId, setVendorId] = useState<number | null>(vendors[0]?.id ?? null);
  const [billNo, setBillNo] = useState('');
  const [date, setDate] = useState(() => localDate());
  const [lines, setLines] = useState<PurchaseDraftLine[]>(() => [freshLine(1)]);
  const [paid, setPaid] = useState('');
  const total = purchaseTotal(lines);

  const edit = (key: number, change: Partial<PurchaseDraftLine>) =>
    setLines((all) => all.map((line) => (line.key === key ? { ...line, ...change } : line)));

  const save = async () => {
    const done = await run(async () => {
      await api.savePurchase(vendorId, billNo, date, paidNow(paid, total), '', purchaseLines(lines));
      await onDone();
      return true;
    }, t('Purchase saved, stock updated'));
    if (done) onClose();
  };

  return (
    <Dialog
      title={t('New purchase')}
      onClose={onClose}
      footer={
        <>
          <span className="inventory-footer-total">
            {t('Total')} <strong>{formatMoney(total)}</strong>
          </span>
          <DialogButtons onCancel={onClose} problem={total > 0 ? null : t('Type a quantity and a rate for at least one line.')} onClick={save}>
            {t('Save purchase')}
          </DialogButtons>
        </>
      }
    >
      <div className="inventory-purchase-head">
        <Field label={t('Vendor')}>
          <Select value={vendorId === null ? '' : String(vendorId)} onChange={(e) => setVendorId(e.target.value === '' ? null : Number(e.target.value))}>
            <option value="">{t('— none —')}</option>
            {vendors.map((v) => (
              <option key={v.id} value={v.id}>
                {v.name}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t('Vendor bill no')}>
          <TextInput value={billNo} onChange={(e) => setBillNo(e.target.value)} />
        </Field>
        <Field label={t('Date')}>
          <TextInput type="date" value={date} onChange={(e) => setDate(e.target.value)} />
        </Field>
      </div>
      <table className="inventory-purchase-lines">
        <thead>
          <tr>
            <th>{t('Item')}</th>
            <th>{t('Qty')}</th>
            <th>{t('Rate (₹/unit)')}</th>
            <th className="right">{t('Amount')}</th>
            <th>
              <span className="hidden-words">{t('Remove')}</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {lines.map((line, index) => {
            const unit = stock.find((s) => s.id === line.stockItemId)?.unit ?? '';
            return (
              <tr key={line.key}>
                <td>
                  <Select
                    aria-label={t('Item of line {n}', { n: index + 1 })}
                    value={String(line.stockItemId)}
                    onChange={(e) => {
                      const id = Number(e.target.value);
                      edit(line.key, { stockItemId: id, rate: rateOf(id, stock) });
                    }}
                  >
                    {stock.map((s) => (
                      <option key={s.id} value={s.id}>
                        {s.name}
                      </option>
                    ))}
                  </Select>
                </td>
                <td>
                  <span className="inventory-qty">
                    <TextInput
                      type="number"
                      min={0}
                      aria-label={t('Quantity of line {n}', { n: index + 1 })}
                      value={line.qty}
                      onChange={(e) => edit(line.key, { qty: e.target.value })}
                    />
                    <span className="inventory-unit">{unit}</span>
                  </span>
                </td>
                <td>
                  <TextInput
                    type="number"
                    min={0}
                    aria-label={t('Rate of line {n}', { n: index + 1 })}
                    value={line.rate}
                    onChange={(e) => edit(line.key, { rate: e.target.value })}
                  />
                </td>
                <td className="right">{formatMoney(lineAmount(line))}</td>
                <td>
                  <Button
                    variant="ghost"
                    className="inventory-icon"
                    aria-label={t('Remove line {n}', { n: index + 1 })}
                    title={t('Remove')}
                    onClick={() => setLines((all) => all.filter((l) => l.key !== line.key))}
                  >
                    <Trash2 size={16} aria-hidden />
                  </Button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <Button onClick={() => setLines((all) => [...all, freshLine(Math.max(0, ...all.map((l) => l.key)) + 1)])}>
        <Plus size={16} aria-hidden />
        {t('Add line')}
      </Button>
      <div className="inventory-fields inventory-paid">
        <Field label={t('Paid now (₹)')}>
          <TextInput type="number" min={0} placeholder={t('0 = on credit')} value={paid} onChange={(e) => setPaid(e.target.value)} />
        </Field>
      </div>
    </Dialog>
  );
}
