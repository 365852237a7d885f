import { Plus } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { api } from '../../shared/api';
import { firstOfMonth } from '../../shared/dateRange';
import { localDate } from '../../shared/dates';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { LoadSequence, listOf } from '../../shared/newest';
import type { Purchase, StockItem, VendorDue } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, ListTable } from '../../shared/ui/controls';
import { DateRangePicker } from '../../shared/ui/DateRangePicker';
import { PayVendorDialog } from './PayVendorDialog';
import { PurchaseDialog } from './PurchaseDialog';

/** What was bought in a period, and what is still owed on it. */
export function PurchasesTab({ stock, vendors, onChange }: { stock: StockItem[]; vendors: VendorDue[]; onChange: () => Promise<void> }) {
  const t = useT();
  const run = useAction();
  const [period, setPeriod] = useState(() => ({ from: firstOfMonth(localDate()), to: localDate() }));
  const [rows, setRows] = useState<Purchase[]>([]);
  const [open, setOpen] = useState<{ kind: 'new' } | { kind: 'pay'; purchase: Purchase } | null>(null);
  const loads = useRef(new LoadSequence());

  const load = useCallback(async () => {
    const ticket = loads.current.begin();
    const answer = await run(() => api.listPurchases(period.from, period.to));
    if (answer === undefined || !loads.current.isNewest(ticket)) return;
    setRows(listOf(answer));
  }, [run, period]);

  useEffect(() => {
    load();
  }, [load]);

  const changed = async () => {
    await Promise.all([load(), onChange()]);
  };
  const total = rows.reduce((sum, row) => sum + row.total, 0);
  const unpaid = rows.reduce((sum, row) => sum + row.due, 0);

  return (
    <>
      <div className="inventory-tools">
        <DateRangePicker from={period.from} to={period.to} onChange={(from, to) => setPeriod({ from, to })} />
        <span className="inventory-sum">
          {t('Total')} <strong>{formatMoney(total)}</strong> · {t('Unpaid')} <strong className="amount-owed">{formatMoney(unpaid)}</strong>
        </span>
        <Button
          variant="primary"
          data-new=""
          title="Alt+N"
          aria-keyshortcuts="Alt+N"
          disabled={stock.length === 0}
          onClick={() => setOpen({ kind: 'new' })}
        >
          <Plus size={16} aria-hidden />
          {t('New purchase')}
        </Button>
      </div>
      <div className="inventory-scroll">
        <ListTable
          head={[t('Date'), t('Vendor'), t('Bill no'), t('Items|purchase'), { label: t('Total'), right: true }, { label: t('Due'), right: true }, '']}
          empty={t('No purchases in this period')}
          rows={rows.map((row) => ({
            key: row.id,
            cells: [
              row.date,
              row.vendorName ?? '—',
              row.billNo || '—',
              <span className="inventory-muted">{row.items ?? ''}</span>,
              formatMoney(row.total),
              row.due > 0 ? <span className="amount-owed">{formatMoney(row.due)}</span> : t('Paid'),
              row.due > 0 ? (
                <Button aria-label={t('Pay {amount}', { amount: formatMoney(row.due) })} onClick={() => setOpen({ kind: 'pay', purchase: row })}>
                  {t('Pay')}
                </Button>
              ) : null,
            ],
          }))}
        />
      </div>
      {open?.kind === 'new' ? <PurchaseDialog stock={stock} vendors={vendors} onDone={changed} onClose={() => setOpen(null)} /> : null}
      {open?.kind === 'pay' ? <PayVendorDialog purchase={open.purchase} onDone={changed} onClose={() => setOpen(null)} /> : null}
    </>
  );
}
