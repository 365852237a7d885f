import { RefreshCw, Search } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { formatDateTime, localDate } from '../../shared/dates';
import { useLanguage } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { useNavigation, type View } from '../../shared/navigation';
import { listOf } from '../../shared/newest';
import { orderStatusLabels, orderTypeLabel } from '../../shared/orders';
import { Button, ListTable, PageTitle, Select, TextInput } from '../../shared/ui/controls';
import { DateRangePicker } from '../../shared/ui/DateRangePicker';
import { OrderDetailDialog } from '../../shared/orderdetail/OrderDetailDialog';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { paidTotal, paymentLabel, searchOrders, statusChoices, whoOf } from './orderList';
import type { OrderStatus, OrderSummary } from '../../shared/records';
import './orders.css';

/** The bill history of the counter: every order of a period, by status, searched as you type. */
export function OrdersScreen({ onOpen }: { onOpen?: (view: View) => void }) {
  const { t, lang } = useLanguage();
  const { navigate } = useNavigation();
  const [range, setRange] = useState(() => ({ from: localDate(), to: localDate() }));
  const [status, setStatus] = useState<OrderStatus | ''>('');
  const [query, setQuery] = useState('');
  const [openId, setOpenId] = useState<number | null>(null);
  const open = onOpen ?? navigate;
  const orders = useLoad(`${range.from}|${range.to}|${status}`, async () =>
    listOf<OrderSummary>(await api.listOrders(range.from, range.to, status || null)),
  );

  const shown = searchOrders(orders.data ?? [], query);

  return (
    <div className="orders">
      <PageTitle title={t('Orders')}>
        <DateRangePicker from={range.from} to={range.to} onChange={(from, to) => setRange({ from, to })} />
        <Select width={170} aria-label={t('Order status')} value={status} onChange={(event) => setStatus(event.target.value as OrderStatus | '')}>
          {statusChoices.map(([value, label]) => (
            <option key={value} value={value}>
              {t(label)}
            </option>
          ))}
        </Select>
        <span className="orders-search">
          <Search size={16} aria-hidden />
          <TextInput
            type="search"
            data-search=""
            aria-label={t('Search orders')}
            placeholder={t('Bill no, customer, table…  ( / )')}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
        </span>
        <Button aria-label={t('Refresh')} title={t('Refresh')} onClick={orders.reload}>
          <RefreshCw size={16} aria-hidden />
        </Button>
        <span className="orders-summary" aria-live="polite">
          {t('{n} {n|order|orders}', { n: shown.length })}
          {' · '}
          {t('Paid')} <strong>{formatMoney(paidTotal(shown))}</strong>
        </span>
      </PageTitle>
      <Loaded load={orders}>
        {() => (
          <div className="orders-table card">
            <ListTable
              head={[
                t('Order'),
                t('Bill No'),
                t('Type'),
                t('Table / Customer'),
                { label: t('Items'), right: true },
                t('Time'),
                t('Payment'),
                { label: t('Amount'), right: true },
                t('Status'),
              ]}
              empty={t('No orders for this period')}
              rows={shown.map((row) => {
                const payment = paymentLabel(row);
                return {
                  key: row.id,
                  cells: [
                    `#${row.id}`,
                    row.billNo ?? '—',
                    t(orderTypeLabel(row.orderType)),
                    whoOf(row) ?? '—',
                    row.itemCount,
                    formatDateTime(row.createdAt, lang),
                    payment ? t(payment) : '—',
                    formatMoney(row.total),
                    <span key="status" className={`orders-status orders-status-${row.status}`}>
                      {t(orderStatusLabels[row.status] ?? row.status)}
                    </span>,
                  ],
                };
              })}
              onRow={(row) => setOpenId(Number(row.key))}
            />
          </div>
        )}
      </Loaded>
      {openId !== null ? (
        <OrderDetailDialog
          id={openId}
          onClose={() => {
            // What was done in the detail (a reprint, a sent bill) shows in the list.
            void orders.reload().then(() => setOpenId(null));
          }}
          onOpen={(view) => {
            setOpenId(null);
            open(view);
          }}
        />
      ) : null}
    </div>
  );
}
