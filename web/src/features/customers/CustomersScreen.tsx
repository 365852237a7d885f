import { Download, MessageCircle, Plus } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { saveCsv } from '../../shared/csv';
import { formatDateTime } from '../../shared/dates';
import { useLanguage } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { listOf } from '../../shared/newest';
import type { Customer, Due } from '../../shared/records';
import { useSettings } from '../../shared/settings';
import { switchOn } from '../../shared/switches';
import { useAction } from '../../shared/ui/action';
import { Button, ListTable, PageTitle, TabBar, TextInput, tabPanelProps } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { whatsappNumber } from '../../shared/whatsapp';
import { CustomerDialog } from './CustomerDialog';
import { customersCsvHeader, customersCsvRows, dueTotal, duesCsvHeader, duesCsvRows } from './customers';
import { ReceiveDialog } from './ReceiveDialog';
import './customers.css';

type TabId = 'customers' | 'dues';
type Open = { kind: 'customer'; customer?: Customer; toMessage?: boolean } | { kind: 'receive'; due: Due };

/** How long the search waits after the last key before it asks the program. */
const kSearchWait = 200;
/** The most customers the list shows; the search finds the others. */
export const kCustomersShown = 500;

/** The restaurant's customer book: who comes, what they spent, what they owe and their points. */
export function CustomersScreen() {
  const { t, lang } = useLanguage();
  const { settings } = useSettings();
  const run = useAction();
  const [tab, setTab] = useState<TabId>('customers');
  const [search, setSearch] = useState('');
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState<Open | null>(null);
  const loyaltyOn = switchOn(settings, 'loyalty_enabled');

  // The book is asked once typing pauses; the last list stays until the new one comes.
  useEffect(() => {
    const timer = setTimeout(() => setQuery(search), kSearchWait);
    return () => clearTimeout(timer);
  }, [search]);
  const book = useLoad(
    query,
    async () => {
      const [found, dues] = await Promise.all([api.listCustomers(query, kCustomersShown), api.listDues()]);
      return { customers: listOf(found?.rows), more: found?.more ?? 0, dues: listOf(dues) };
    },
    { keepPrevious: true },
  );
  const moreCustomers = book.data?.more ?? 0;
  const dues = book.data?.dues ?? [];
  const reload = book.reload;
  const rows = book.data?.customers ?? [];
  const exportTab = () =>
    run(
      () => (tab === 'customers' ? saveCsv('customers', customersCsvHeader, customersCsvRows(rows)) : saveCsv('credit-dues', duesCsvHeader, duesCsvRows(dues))),
      t('Saved to Documents/Lumvaro Exports'),
    );

  return (
    <div className="customers">
      <PageTitle title={t('Customers')}>
        <Button onClick={exportTab}>
          <Download size={16} aria-hidden />
          {t('Export')}
        </Button>
      </PageTitle>
      <TabBar<TabId>
        tabs={[
          { id: 'customers', label: t('Customers'), count: rows.length + moreCustomers },
          { id: 'dues', label: t('Credit dues'), count: dues.length },
        ]}
        active={tab}
        onChange={setTab}
        panelId="customers-panel"
      />
      {tab === 'customers' ? (
        <div className="customers-body" {...tabPanelProps('customers-panel', tab)}>
          <div className="customers-tools">
            <TextInput
              type="search"
              data-search=""
              className="customers-search"
              placeholder={`${t('Search name or mobile…')}  ( / )`}
              aria-label={t('Search name or mobile…')}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
            <Button variant="primary" data-new="" title="Alt+N" aria-keyshortcuts="Alt+N" onClick={() => setOpen({ kind: 'customer' })}>
              <Plus size={16} aria-hidden />
              {t('Add customer')}
            </Button>
          </div>
          <Loaded load={book}>
            {() => (
              <div className="customers-scroll">
                <ListTable
                  head={[
                    t('Name'),
                    t('Mobile'),
                    { label: t('Visits'), right: true },
                    { label: t('Spent'), right: true },
                    ...(loyaltyOn ? [{ label: t('Points'), right: true }] : []),
                    { label: t('Due'), right: true },
                    t('Last visit'),
                    '',
                  ]}
                  empty={t('No customers yet. They are added automatically when you enter a mobile number on a bill.')}
                  rows={rows.map((c) => ({
                    key: c.id,
                    cells: [
                      // The name opens the card; a customer without one is named by the mobile.
                      <button type="button" className="name-button" aria-label={c.name ? undefined : c.phone} onClick={() => setOpen({ kind: 'customer', customer: c })}>
                        {c.name || '—'}
                      </button>,
                      c.phone,
                      c.visits,
                      formatMoney(c.spent),
                      ...(loyaltyOn ? [c.points > 0 ? `★ ${c.points}` : '—'] : []),
                      c.due > 0 ? <span className="amount-owed">{formatMoney(c.due)}</span> : '—',
                      c.lastVisit ? formatDateTime(c.lastVisit, lang) : '—',
                      whatsappNumber(c.phone) ? (
                        <Button
                          variant="ghost"
                          className="customers-icon"
                          title={t('WhatsApp')}
                          aria-label={t('WhatsApp {name}', { name: c.name || c.phone })}
                          onClick={() => setOpen({ kind: 'customer', customer: c, toMessage: true })}
                        >
                          <MessageCircle size={16} aria-hidden />
                        </Button>
                      ) : null,
                    ],
                  }))}
                />
                {moreCustomers > 0 ? (
                  <p className="customers-more" role="status">
                    {t('and {count} more customers: search by name or mobile to find them', { count: moreCustomers })}
                  </p>
                ) : null}
              </div>
            )}
          </Loaded>
        </div>
      ) : (
        <div className="customers-body" {...tabPanelProps('customers-panel', tab)}>
          <p className="customers-outstanding">
            {t('Total outstanding:')} <strong className="amount-owed">{formatMoney(dueTotal(dues))}</strong>
          </p>
          <Loaded load={book}>
            {() => (
              <div className="customers-scroll">
                <ListTable
                  head={[
                    t('Bill'),
                    t('Customer'),
                    t('Date'),
                    { label: t('Bill total'), right: true },
                    { label: t('Paid'), right: true },
                    { label: t('Due'), right: true },
                    '',
                  ]}
                  empty={t('No pending credit bills')}
                  rows={dues.map((d) => ({
                    key: d.id,
                    cells: [
                      d.billNo ?? `#${d.id}`,
                      <span className="customers-who">
                        <strong>{d.customerName || '—'}</strong>
                        <span className="customers-muted">{d.customerPhone ?? ''}</span>
                      </span>,
                      d.settledAt ? formatDateTime(d.settledAt, lang) : '—',
                      formatMoney(d.total),
                      formatMoney(d.creditPaid),
                      <span className="amount-owed">{formatMoney(d.due)}</span>,
                      <Button aria-label={t('Receive {bill}', { bill: d.billNo ?? `#${d.id}` })} onClick={() => setOpen({ kind: 'receive', due: d })}>
                        {t('Receive')}
                      </Button>,
                    ],
                  }))}
                />
              </div>
            )}
          </Loaded>
        </div>
      )}
      {open?.kind === 'customer' ? (
        <CustomerDialog
          customer={open.customer}
          toMessage={open.toMessage ?? false}
          onSaved={reload}
          onClose={() => {
            setOpen(null);
            void reload();
          }}
        />
      ) : null}
      {open?.kind === 'receive' ? <ReceiveDialog due={open.due} onDone={reload} onClose={() => setOpen(null)} /> : null}
    </div>
  );
}
