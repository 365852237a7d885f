import { Plus } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { firstOfMonth } from '../../shared/dateRange';
import { localDate } from '../../shared/dates';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { listOf } from '../../shared/newest';
import type { Purchase, StockItem, VendorDue } from '../../shared/records';
import { Button, ListTable } from '../../shared/ui/controls';
import { DateRangePicker } from '../../shared/ui/DateRangePicker';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { PayVendorDialog } from './PayVendorDialog';
import { PurchaseDialog } from './PurchaseDialog';

/** What was bought in a period, and what is still owed on it. */
export function PurchasesTab({ stock, vendors, onChange }: { stock: StockItem[]; vendors: VendorDue[]; onChange: () => Promise<void> }) {
  const t = useT();
  const [period, setPeriod] = useState(() => ({ from: firstOfMonth(localDate()), to: localDate() }));
  const [open, setOpen] = useState<{ kind: 'new' } | { kind: 'pay'; purchase: Purchase } | null>(null);
  const purchases = useLoad(`${period.from}|${period.to}`, async () => listOf<Purchase>(await api.listPurchases(period.from, period.to)));
  const load = purchases.reload;
  const rows = purchases.data ?? [];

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
      <Loaded load={purchases}>
        {() => (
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
        )}
      </Loaded>
      {open?.kind === 'new' ? <PurchaseDialog stock={stock} vendors={vendors} onDone={changed} onClose={() => setOpen(null)} /> : null}
      {open?.kind === 'pay' ? <PayVendorDialog purchase={open.purchase} onDone={changed} onClose={() => setOpen(null)} /> : null}
    </>
  );
}
