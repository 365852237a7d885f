// The views of the report's tabs: each takes the loaded report and shows it.
import { useLanguage, useT } from '../../shared/i18n/language';
import { formatDateTime } from '../../shared/dates';
import { formatMoney } from '../../shared/money';
import { orderTypeLabel, payModeLabel } from '../../shared/orders';
import { Card, ListTable, StatCard, type Row } from '../../shared/ui/controls';
import { BarList, HourChart } from './charts';
import {
  auditBill,
  auditCount,
  auditFilters,
  auditLabel,
  averageBill,
  filterAudit,
  gstTable,
  profitOf,
  slowestSellers,
  type AuditFilterId,
} from './report';
import type { AuditRow, SalesReport, TaxRow } from '../../shared/records';

export function SalesTab({ report, gst }: { report: SalesReport; gst: boolean }) {
  const t = useT();
  const m = formatMoney;
  return (
    <>
      <div className="reports-cards">
        <StatCard label={t('Net Sale')} value={m(report.total)} highlight />
        <StatCard label={t('Bills')} value={report.orders} sub={t('avg {amount}', { amount: m(averageBill(report)) })} />
        <StatCard label={t('Discount')} value={m(report.discount)} />
        {gst ? <StatCard label={t('Tax collected')} value={m(report.tax)} /> : null}
        <StatCard label={t('Tips')} value={m(report.tips)} />
        <StatCard label={t('Packing / delivery')} value={m(report.charges)} />
        <StatCard label={t('Complimentary (NC)')} value={m(report.ncAmount)} sub={t('{n} {n|bill|bills}', { n: report.ncOrders })} />
        <StatCard label={t('Cancelled')} value={m(report.cancelledAmount)} sub={t('{n} {n|order|orders}', { n: report.cancelledOrders })} />
        <StatCard label={t('Credit given')} value={m(report.creditGiven)} />
        <StatCard label={t('Credit received')} value={m(report.creditReceived)} />
        <StatCard label={t('Credit outstanding')} value={m(report.creditOutstanding)} sub={t('all time')} />
      </div>
      <div className="reports-grid">
        <BarList title={t('Payment modes')} rows={report.byPayment} unit="bills" label={(name) => t(payModeLabel(name))} />
        <BarList title={t('Order types')} rows={report.byType} unit="bills" label={(name) => t(orderTypeLabel(name))} />
        <HourChart rows={report.byHour} />
        {report.byDay.length > 1 ? <BarList title={t('Day-wise sales')} rows={report.byDay} unit="bills" wide /> : null}
      </div>
    </>
  );
}

export function ItemsTab({ report }: { report: SalesReport }) {
  const t = useT();
  const slowest = slowestSellers(report.byItem);
  return (
    <div className="reports-grid">
      <BarList title={t('Item-wise sales')} rows={report.byItem} unit="qty" scroll />
      <BarList title={t('Categories')} rows={report.byCategory} unit="qty" />
      {slowest.length ? (
        <Card className="reports-bars reports-wide" role="region" aria-label={t('Slowest sellers')}>
          <h2>{t('Slowest sellers')}</h2>
          <div className="reports-chips">
            {slowest.map((row, i) => (
              <span key={`${row.name}-${i}`} className="reports-chip">{`${row.name} · ${row.count}`}</span>
            ))}
          </div>
        </Card>
      ) : null}
    </div>
  );
}

export function TablesTab({ report }: { report: SalesReport }) {
  const t = useT();
  return (
    <div className="reports-grid">
      <BarList title={t('Table-wise sales')} rows={report.byTable} unit="bills" scroll />
      <BarList title={t('Area-wise sales')} rows={report.byArea} unit="bills" label={(name) => t(name)} />
    </div>
  );
}

function GstTable({ title, rows }: { title: string; rows: readonly TaxRow[] }) {
  const t = useT();
  const { lines, total } = gstTable(rows);
  const m = formatMoney;
  const body: Row[] = lines.map((line, i) => ({
    key: `${line.name}-${line.rate}-${i}`,
    cells: [line.name, `${line.rate}%`, m(line.taxable), m(line.cgst), m(line.sgst)],
  }));
  if (total) {
    body.push({
      key: 'total',
      cells: [<b key="n">{t('Total')}</b>, '', <b key="t">{m(total.taxable)}</b>, <b key="c">{m(total.cgst)}</b>, <b key="s">{m(total.sgst)}</b>],
    });
  }
  return (
    <Card className="reports-bars" role="region" aria-label={title}>
      <h2>{title}</h2>
      <ListTable
        head={[t('Group'), t('GST %'), { label: t('Taxable'), right: true }, { label: t('CGST'), right: true }, { label: t('SGST'), right: true }]}
        rows={body}
        empty={t('No taxable sales')}
      />
    </Card>
  );
}

export function GstTab({ report }: { report: SalesReport }) {
  const t = useT();
  return (
    <>
      <div className="reports-grid">
        <GstTable title={t('GST by rate')} rows={report.byTax} />
        <GstTable title={t('HSN / SAC summary')} rows={report.byHsn} />
      </div>
      <p className="reports-note">
        {t(
          'Taxable value is after bill discounts. NC bills are excluded. Set HSN codes per item in Menu. Service charge GST is included in the Sales tab tax total.',
        )}
      </p>
    </>
  );
}

export function StaffTab({ report, captain }: { report: SalesReport; captain: boolean }) {
  const t = useT();
  return (
    <div className="reports-grid">
      {captain ? <BarList title={t('Sales by captain / waiter')} rows={report.byWaiter} unit="bills" /> : null}
      <BarList title={t('Bills by cashier')} rows={report.byCashier} unit="bills" />
    </div>
  );
}

export function ProfitTab({ report }: { report: SalesReport }) {
  const t = useT();
  const profit = profitOf(report);
  const m = formatMoney;
  return (
    <div className="reports-grid">
      <Card className="reports-bars" role="region" aria-label={t('Profit & loss (simple)')}>
        <h2>{t('Profit & loss (simple)')}</h2>
        <dl className="reports-pnl">
          <dt>{t('Net sales')}</dt>
          <dd>{m(report.total)}</dd>
          <dt>{t('− Purchases (raw material)')}</dt>
          <dd>{m(-report.purchases)}</dd>
          <dt>{t('− Expenses')}</dt>
          <dd>{m(-report.expenses)}</dd>
          <dt className={profit >= 0 ? 'reports-gain' : 'reports-loss'}>{t('Profit')}</dt>
          <dd className={profit >= 0 ? 'reports-gain' : 'reports-loss'}>{m(profit)}</dd>
        </dl>
        <p className="reports-note">{t('Based on purchase bills and expenses entered for this period. Net sales include GST collected.')}</p>
      </Card>
      <BarList title={t('Expenses by category')} rows={report.byExpense} unit="entries" />
    </div>
  );
}

export function AuditTab({
  rows,
  more,
  counts,
  filter,
  onFilter,
}: {
  rows: readonly AuditRow[];
  /** Entries of the period past `rows`, and every entry's action counted. */
  more: number;
  counts: Readonly<Record<string, number>>;
  filter: AuditFilterId;
  onFilter: (filter: AuditFilterId) => void;
}) {
  const { t, lang } = useLanguage();
  const shown = filterAudit(rows, filter);
  const hidden = Math.max(0, auditCount(rows.length + more, counts, filter) - shown.length);
  return (
    <Card className="reports-bars">
      <div className="reports-chips" role="group" aria-label={t('Audit filter')}>
        {auditFilters.map((f) => (
          <button
            key={f.id}
            type="button"
            className={`reports-filter${f.id === filter ? ' reports-filter-on' : ''}`}
            aria-pressed={f.id === filter}
            onClick={() => onFilter(f.id)}
          >
            {t(f.label)}
            <span className="tab-count">{more > 0 ? auditCount(rows.length + more, counts, f.id) : filterAudit(rows, f.id).length}</span>
          </button>
        ))}
      </div>
      <ListTable
        head={[t('When'), t('Action'), t('Bill'), { label: t('Amount'), right: true }, t('Detail'), t('By'), t('Approved by')]}
        rows={shown.map((row) => {
          const other = row.approvedByName !== null && row.approvedByName !== row.userName;
          return {
            key: row.id,
            cells: [
              formatDateTime(row.createdAt, lang),
              <b key="a">{t(auditLabel(row.action))}</b>,
              auditBill(row),
              row.amount ? formatMoney(row.amount) : '—',
              row.detail || '—',
              row.userName ?? '—',
              other ? (
                <b key="p" className="reports-approver">
                  {row.approvedByName}
                </b>
              ) : (
                (row.approvedByName ?? '—')
              ),
            ],
          };
        })}
        empty={t('No discounts, cancellations, NC bills or reprints in this period')}
      />
      {hidden > 0 ? (
        <p className="reports-more" role="status">
          {t('and {count} more entries: choose a shorter period to see them', { count: hidden })}
        </p>
      ) : null}
    </Card>
  );
}
