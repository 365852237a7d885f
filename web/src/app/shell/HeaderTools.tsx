import { AlertTriangle, ArrowRight, Bell, ChefHat, HardDriveDownload, Printer, Search, ShieldAlert, TrendingUp, UserX, Utensils } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { api } from '../../shared/api';
import { useEventHub } from '../../shared/eventHub';
import { useLanguage } from '../../shared/i18n/language';
import type { InboxEntry } from '../../shared/inbox';
import { formatMoney } from '../../shared/money';
import type { View } from '../../shared/navigation';
import { jobName, jobPlace, kMaxUnprinted, reasonText } from '../../shared/print/unprinted';
import { useUnprinted } from '../../shared/print/UnprintedProvider';
import { printerMode, printerPort } from '../../shared/printing';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { useLoad } from '../../shared/useLoad';
import { averageBill, backupAlert, chipRupees, inboxAge, lockoutEnds, staffAlerts } from './headerTools';
import './headerTools.css';
import { usePanel } from './usePanel';
import type { CustomerNotice, HeaderStatus, PinLockout } from '../../shared/records';

/** The header status: read at start, on every change from the phones or the kitchen, and every 10 s; or at once. */
export function useHeaderStatus(): { status: HeaderStatus | null; reload: () => Promise<void> } {
  // A failed read keeps the last values: the chips are a glance, never an error.
  const load = useLoad('header-status', () => api.headerStatus(), { everyMs: 10_000 });
  const status = load.data;
  return { status: status && typeof status === 'object' ? status : null, reload: load.reload };
}

/**
 * The widest figure the sales chip keeps room for: a day's takings up to a crore, paise included.
 * The chip stays this wide from the first bill on, so the navigation beside it keeps its entries.
 */
const kWidestFigure = chipRupees(99_99_999_99);

export function SalesChip({ status, navigate }: { status: HeaderStatus; navigate: (view: View) => void }) {
  const { t } = useLanguage();
  const { open, setOpen, root } = usePanel();
  return (
    <div className="ht" ref={root}>
      <button
        type="button"
        className="header-chip"
        aria-expanded={open}
        title={t("Today's sales")}
        onClick={() => setOpen(!open)}
      >
        <TrendingUp size={17} aria-hidden />
        <span className="hidden-words">{t("Today's sales")}: </span>
        <span className="ht-figure">
          <span className="ht-figure-room" aria-hidden>
            {kWidestFigure}
          </span>
          <span>{chipRupees(status.todaySales)}</span>
        </span>
        <span className="widest-only ht-muted"> · {t('{n} {n|bill|bills}', { n: status.todayBills })}</span>
      </button>
      {open ? (
        <div className="panel ht-panel" role="dialog" aria-label={t('Today so far')}>
          <div className="ht-panel-title">{t('Today so far')}</div>
          <div className="ht-big">{formatMoney(status.todaySales)}</div>
          <div className="ht-cells">
            <Cell label={t('Bills')} value={status.todayBills} />
            <Cell label={t('Avg bill')} value={chipRupees(averageBill(status), true)} />
            <Cell label={t('Running')} value={status.runningOrders} />
          </div>
          <button
            type="button"
            className="menu-item ht-link"
            onClick={() => {
              setOpen(false);
              navigate({ page: 'reports' });
            }}
          >
            {t('Open reports')}
            <ArrowRight size={16} aria-hidden />
          </button>
        </div>
      ) : null}
    </div>
  );
}

function Cell({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="ht-cell">
      <div className="ht-cell-value">{value}</div>
      <div className="ht-muted">{label}</div>
    </div>
  );
}

export function KitchenChip({ status, navigate }: { status: HeaderStatus; navigate: (view: View) => void }) {
  const { t } = useLanguage();
  const busy = status.kotsNew + status.kotsPreparing;
  const title = t('{new} new · {preparing} preparing · {ready} ready to serve', {
    new: status.kotsNew,
    preparing: status.kotsPreparing,
    ready: status.kotsReady,
  });
  return (
    <button
      type="button"
      className={busy > 0 ? 'header-chip ht-amber' : 'header-chip'}
      title={title}
      onClick={() => navigate({ page: 'kitchen' })}
    >
      {status.kotsNew > 0 ? <span className="ht-dot" aria-hidden /> : null}
      <ChefHat size={17} aria-hidden />
      <span>{t('{n} {n|KOT|KOTs}', { n: busy })}</span>
      <span className="hidden-words"> ({title})</span>
      {status.kotsReady > 0 ? (
        <span className="ht-ready">
          {status.kotsReady}
          <span className="wide-only"> {t('ready')}</span>
        </span>
      ) : null}
    </button>
  );
}

export function InboxButton({ navigate }: { navigate: (view: View) => void }) {
  const { t } = useLanguage();
  const { inbox, markInboxRead } = useEventHub();
  const { open, setOpen, root } = usePanel();
  const unread = inbox.filter((entry) => !entry.read).length;
  const [now, setNow] = useState(() => Date.now());

  const toggle = () => {
    setNow(Date.now());
    setOpen(!open);
    markInboxRead();
  };
  const openEntry = (entry: InboxEntry) => {
    setOpen(false);
    navigate({
      page: 'billing',
      orderId: entry.orderId,
      orderType: entry.orderType as View['orderType'],
      tableName: entry.tableName ?? undefined,
    });
  };

  return (
    <div className="ht" ref={root}>
      <button
        type="button"
        className="header-chip ht-round"
        aria-expanded={open}
        title={t('Orders from waiter phones')}
        onClick={toggle}
      >
        <Bell size={18} aria-hidden className={unread > 0 ? 'ht-swing' : undefined} />
        <span className="hidden-words">{t('Orders from waiter phones')}</span>
        {unread > 0 ? <span className="ht-badge">{unread}</span> : null}
      </button>
      {open ? (
        <div className="panel ht-panel ht-inbox" role="dialog" aria-label={t('From waiter phones')}>
          <div className="ht-panel-title">{t('From waiter phones')}</div>
          {inbox.length === 0 ? <p className="ht-muted ht-empty">{t('No orders from waiter phones yet.')}</p> : null}
          {inbox.map((entry) => {
            const age = inboxAge(entry.at, now);
            return (
              <button key={entry.orderId} type="button" className="menu-item ht-entry" onClick={() => openEntry(entry)}>
                <span className="ht-square">{entry.tableName ?? <Utensils size={16} aria-hidden />}</span>
                <span className="ht-entry-words">
                  <span className="ht-entry-title">
                    {entry.tableName ? t('Table {name}', { name: entry.tableName }) : t('Takeaway')}
                    {' · '}
                    {entry.kotNo !== null ? t('KOT #{n}', { n: entry.kotNo }) : t('order saved')}
                  </span>
                  <span className="ht-muted">
                    {entry.waiterName} · {t(age.text, age.n === undefined ? undefined : { n: age.n })}
                  </span>
                </span>
              </button>
            );
          })}
        </div>
      ) : null}
    </div>
  );
}

interface AlertAction {
  label: string;
  /** The accessible name, where the label alone does not say which alert it acts on. */
  name?: string;
  busy?: boolean;
  primary?: boolean;
  run: () => void | Promise<void>;
}

interface Alert {
  key: string;
  icon: ReactNode;
  title: string;
  detail: string;
  /** A second line below the detail: why it is still there. */
  note?: string;
  actions?: AlertAction[];
}

/** Whether the bill printer answers: true, false, or null for a print-dialog printer (never an alert). */
function usePrinterReachable(): boolean | null {
  const { settings } = useSettings();
  const mode = printerMode(settings);
  const host = (settings.printer_host ?? '').trim();
  const port = printerPort(settings.printer_port);
  const name = (settings.printer_name ?? '').trim();
  // The answer names the printer it is about, so a changed setting never shows the old printer's state.
  const key = `${mode}|${host}|${port}|${name}`;
  const ok = useLoad(
    mode === 'dialog' ? null : key,
    () => {
      const probe =
        mode === 'lan'
          ? api.printerPing(host, port).then((reply) => reply === true)
          : api.listPrinters().then((names) => Array.isArray(names) && names.includes(name));
      // A failed check counts as not reachable: it is an alert, never an error.
      return probe.catch(() => false);
    },
    { everyMs: 30_000, refreshOnChange: false },
  ).data;
  return ok ?? null;
}

/** The orders the upgrade could not tell the customer of, for the owner and managers until each is dismissed. */
function useCustomerNotices(shown: boolean) {
  // Made by the start that upgraded the file, and settled later by the backup thread once it finds the copy
  // that upgrade kept, which tells the windows to read their data again.
  const load = useLoad(shown ? 'customer-notices' : null, () => api.listCustomerNotices());
  return {
    entries: shown ? (load.data?.entries ?? []) : [],
    more: shown ? (load.data?.more ?? 0) : 0,
    mendWaits: shown ? (load.data?.mendWaits ?? null) : null,
    reload: load.reload,
  };
}

function customerLabel(customer: CustomerNotice['customers'][number]): string {
  return customer.name.trim() === '' ? customer.phone : `${customer.name} (${customer.phone})`;
}

/** `refresh` reads the status again, once an action changed it. */
export function AlertsChip({ status, refresh }: { status: HeaderStatus | null; refresh?: () => Promise<void> }) {
  const { t, locale } = useLanguage();
  const run = useAction();
  const { user, askApprover } = useSession();
  const { settings } = useSettings();
  const { open, setOpen, root } = usePanel();
  const reachable = usePrinterReachable();
  const unprinted = useUnprinted();
  const notices = useCustomerNotices(user?.role === 'owner' || user?.role === 'manager');
  const [backingUp, setBackingUp] = useState(false);
  const [lettingIn, setLettingIn] = useState<string | null>(null);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);

  const alerts: Alert[] = [];
  if (reachable === false) {
    const usb = printerMode(settings) === 'usb';
    alerts.push({
      key: 'printer',
      icon: <Printer size={18} aria-hidden />,
      title: t('Printer not responding'),
      detail: usb
        ? t('USB printer “{name}” is not installed on this computer. Check the cable, or pick it again in Settings → Printer.', {
            name: (settings.printer_name ?? '').trim(),
          })
        : t('{host} — check it is switched on and the cable / Wi-Fi is connected.', { host: (settings.printer_host ?? '').trim() }),
    });
  }
  // Each KOT or bill the printer did not take stays here until it is printed or dismissed.
  for (const entry of unprinted.list.entries) {
    const what = jobName(entry.job, t);
    alerts.push({
      key: `unprinted-${entry.key}`,
      icon: <Printer size={18} aria-hidden />,
      title: t('{what} not printed', { what }),
      detail: jobPlace(entry.job, t),
      note: reasonText(entry.reason, t),
      actions: [
        {
          label: entry.printing ? t('Printing…') : t('Print'),
          name: entry.printing ? t('Printing {what}…', { what }) : t('Print {what}', { what }),
          busy: entry.printing,
          primary: true,
          run: async () => {
            await unprinted.print(entry.key);
          },
        },
        { label: t('Dismiss'), name: t('Dismiss {what}', { what }), busy: entry.printing, run: () => unprinted.dismiss(entry.key) },
      ],
    });
  }
  if (unprinted.list.overflow > 0) {
    const title = t('{n} more not printed', { n: unprinted.list.overflow });
    alerts.push({
      key: 'unprinted-overflow',
      icon: <Printer size={18} aria-hidden />,
      title,
      detail: t('Only the newest {max} are listed here. Print the others from Orders.', { max: kMaxUnprinted }),
      actions: [{ label: t('Dismiss'), name: t('Dismiss {what}', { what: title }), run: unprinted.dismissOverflow }],
    });
  }
  // Held back by the start that could not keep its copy of the data first; the next start that can, mends.
  if (notices.mendWaits) {
    alerts.push({
      key: 'customer-mend-waits',
      icon: <UserX size={18} aria-hidden />,
      title: t('Customer mix-up not mended yet'),
      detail: t('An earlier upgrade filed some bills under the wrong customer. Lumvaro mends them once it has kept a copy of its data first.'),
      note:
        notices.mendWaits === 'disk_full'
          ? t("The disk has no room for that copy: free some space on this computer's disk, then start Lumvaro again.")
          : t('That copy could not be made: start Lumvaro again, and if this stays, call Lumvaro support.'),
    });
  }
  for (const notice of notices.entries) {
    const [filed, ...others] = notice.customers;
    const bill = notice.billNo ?? t('order {id}', { id: notice.orderId });
    const title =
      notice.reason === 'points' ? t('Points on bill {bill} not certain', { bill }) : t('Customer of bill {bill} not certain', { bill });
    const mayBe = others.map(customerLabel).join(', ');
    alerts.push({
      key: `customer-notice-${notice.id}`,
      icon: <UserX size={18} aria-hidden />,
      title,
      detail:
        notice.reason === 'points'
          ? t('Paid with the points of {filed}; the order may be of {others}.', { filed: filed ? customerLabel(filed) : '', others: mayBe })
          : t('Filed under {filed}; it may be of {others}.', { filed: filed ? customerLabel(filed) : '', others: mayBe }),
      note: t('The upgrade could not tell whose it is, and left the order as it was.'),
      actions: [
        {
          label: t('Dismiss'),
          name: t('Dismiss {what}', { what: title }),
          run: () =>
            run(() => api.dismissCustomerNotice(notice.id)).then(() => notices.reload()),
        },
      ],
    });
  }
  if (notices.more > 0) {
    alerts.push({
      key: 'customer-notices-more',
      icon: <UserX size={18} aria-hidden />,
      title: t('{n} more {n|order|orders} whose customer is not certain', { n: notices.more }),
      detail: t('Dismiss the ones above to see them.'),
    });
  }
  // Who the restaurant network makes wait for wrong PINs: each alert says until when, and offers the way out that
  // works now. Whoever is at the counter lets them in from here with the PIN of someone who may approve others, typed
  // in the approval box at the press: the window's sign-in may be someone else's, or from hours ago.
  const lockouts = status?.pinLockouts ?? [];
  const keylessLock = lockouts.find((lockout) => lockout.holder === 'keyless');
  const codesLock = lockouts.find((lockout) => lockout.holder === 'codes');
  const waitEnds = (lockout: PinLockout) => {
    const ends = lockoutEnds(lockout, now, locale);
    return { time: ends.time, left: t(ends.more.text, { n: ends.more.n }) };
  };
  const letIn = (lockout: PinLockout | undefined, name: string): AlertAction[] | undefined => {
    // A holder that had all the wrong PINs a day allows waits whatever the counter does: its note says until when.
    if (!lockout?.letIn) return undefined;
    const key = `${lockout.holder}-${lockout.staffId ?? ''}`;
    const busy = lettingIn === key;
    return [
      {
        label: busy ? t('Letting them in…') : t('Let them in'),
        name,
        busy,
        primary: true,
        run: async () => {
          const approval = await askApprover('pin_let_in');
          if (!approval) return;
          setLettingIn(key);
          try {
            await run(() => api.letInDevices(lockout.holder, lockout.staffId, approval));
            await refresh?.();
          } finally {
            setLettingIn(null);
          }
        },
      },
    ];
  };
  const keylessNote = (lock: PinLockout) => {
    const values = { n: lock.addresses, ...waitEnds(lock) };
    if (lock.addresses > 0) {
      return lock.letIn
        ? t("Phones without a key at {n} {n|address|addresses} can't log in until {time} ({left}).", values)
        : t(
            "Phones without a key at {n} {n|address|addresses} can't log in until {time} ({left}): they have had all the wrong PINs a day allows, so letting them in can't help before then.",
            values,
          );
    }
    return lock.letIn
      ? t("Phones without a key can't log in until {time} ({left}).", values)
      : t(
          "Phones without a key can't log in until {time} ({left}): they have had all the wrong PINs a day allows, so letting them in can't help before then.",
          values,
        );
  };
  if (status?.manyWrongPins || keylessLock) {
    alerts.push({
      key: 'pins',
      icon: <ShieldAlert size={18} aria-hidden />,
      title: t('Many wrong PINs from the restaurant network'),
      // The QR code is offered only while it lets new phones in.
      detail: codesLock
        ? t('Someone may be trying to guess staff PINs. Phones already logged in work as usual.')
        : t('Someone may be trying to guess staff PINs. New phones may have to wait before they log in: let them in with the QR code in Waiter app. Phones already logged in work as usual.'),
      note: keylessLock ? keylessNote(keylessLock) : undefined,
      actions: letIn(keylessLock, t('Let phones without a key in')),
    });
  }
  for (const { staffId, name, lockout: lock } of staffAlerts(status?.pinGuessingStaff ?? [], lockouts)) {
    alerts.push({
      key: `pins-staff-${staffId}`,
      icon: <ShieldAlert size={18} aria-hidden />,
      title: t("Wrong PINs from {name}'s phones", { name }),
      // A lock-out says how long they wait below, in place of "may have to wait".
      detail: lock
        ? t('Someone may be using a phone or kitchen screen logged in as {name} to guess other staff PINs.', { name })
        : t(
            "Someone may be using a phone or kitchen screen logged in as {name} to guess other staff PINs. {name}'s phones and kitchen screens may have to wait before they log in again.",
            { name },
          ),
      note: !lock
        ? undefined
        : lock.letIn
          ? t("{name}'s phones and kitchen screens can't log in until {time} ({left}).", { name, ...waitEnds(lock) })
          : [
              t(
                "{name}'s phones and kitchen screens can't log in until {time} ({left}): they have had all the wrong PINs a day allows, so letting them in can't help before then.",
                { name, ...waitEnds(lock) },
              ),
              // Their phone that scans the QR code comes in by it, while the code lets phones in.
              ...(codesLock ? [] : [t('To let one of their phones in now, scan the QR code in Waiter app with it.')]),
            ].join(' '),
      actions: letIn(lock, t("Let {name}'s phones in", { name })),
    });
  }
  if (status?.pinGuessingAdmission || codesLock) {
    alerts.push({
      key: 'pins-qr',
      icon: <ShieldAlert size={18} aria-hidden />,
      title: t('Wrong PINs with the Waiter app QR code'),
      detail: codesLock
        ? t('Someone who can see the QR code on this screen may be trying to guess staff PINs. Phones already logged in work as usual.')
        : t(
            'Someone who can see the QR code on this screen may be trying to guess staff PINs. The QR code may let no phone in for a while; phones already logged in work as usual.',
          ),
      note: !codesLock
        ? undefined
        : codesLock.letIn
          ? t('The QR code lets no phone in until {time} ({left}).', waitEnds(codesLock))
          : t(
              "The QR code lets no phone in until {time} ({left}): it has had all the wrong PINs a day allows, so letting it in can't help before then.",
              waitEnds(codesLock),
            ),
      actions: letIn(codesLock, t('Let phones with the QR code in')),
    });
  }
  const backup = status ? backupAlert(user?.role, status.lastBackup, now) : null;
  if (backup) {
    const backUp = async () => {
      setBackingUp(true);
      try {
        await run(() => api.backupDatabase(), t('Backup saved'));
      } finally {
        setBackingUp(false);
      }
    };
    alerts.push({
      key: 'backup',
      icon: <HardDriveDownload size={18} aria-hidden />,
      title: backup.kind === 'none' ? t('No backup yet') : t('No backup in the last day'),
      detail: backup.kind === 'none' ? t('Keep a copy of your bills and menu safe.') : t('Last backup: {time}', { time: backup.time }),
      actions: [{ label: backingUp ? t('Backing up…') : t('Back up now'), busy: backingUp, run: backUp }],
    });
  }
  if (alerts.length === 0) {
    // The last alert went while the panel was open: the next one must not open it unasked.
    if (open) setOpen(false);
    return null;
  }

  const names = alerts.map((alert) => alert.title).join(' · ');
  return (
    <div className="ht" ref={root}>
      <button type="button" className="header-chip ht-amber" aria-expanded={open} title={names} onClick={() => setOpen(!open)}>
        <AlertTriangle size={17} aria-hidden />
        <span className="hidden-words">{t('Alerts')}: </span>
        <span>{alerts.length}</span>
        <span className="wide-only"> {alerts.length === 1 ? alerts[0].title : t('alerts')}</span>
        <span className="hidden-words"> ({names})</span>
      </button>
      {open ? (
        <div className="panel ht-panel ht-alerts" role="dialog" aria-label={t('Alerts')}>
          {alerts.map((alert) => (
            <div key={alert.key} className="ht-alert">
              <span className="ht-alert-icon">{alert.icon}</span>
              <div className="ht-alert-words">
                <div className="ht-entry-title">{alert.title}</div>
                <div className="ht-muted">{alert.detail}</div>
                {alert.note ? <div className="ht-muted">{alert.note}</div> : null}
                {alert.actions ? (
                  <div className="ht-alert-actions">
                    {alert.actions.map((action) => (
                      <button
                        key={action.label}
                        type="button"
                        className={`btn ${action.primary ? 'btn-primary' : 'btn-secondary'} ht-alert-action`}
                        aria-label={action.name}
                        aria-busy={action.busy || undefined}
                        disabled={action.busy}
                        onClick={() => void action.run()}
                      >
                        {action.label}
                      </button>
                    ))}
                  </div>
                ) : null}
              </div>
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function SearchChip({ onOpen }: { onOpen: () => void }) {
  const { t } = useLanguage();
  return (
    <button type="button" className="header-chip" title={`${t('Search')} (Ctrl K)`} aria-label={t('Search')} aria-keyshortcuts="Control+K" onClick={onOpen}>
      <Search size={17} aria-hidden />
      <span className="widest-only">{t('Search')}</span>
    </button>
  );
}

export function useKitchenShown(): boolean {
  const { kot } = useFeatures();
  const { canSee } = useSession();
  return kot && canSee('kitchen');
}
