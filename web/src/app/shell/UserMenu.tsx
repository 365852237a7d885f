import { Banknote, ClipboardCopy, Keyboard, LifeBuoy, Lock, LogIn, LogOut, Receipt, UserCog, Users } from 'lucide-react';
import { useEffect, useState } from 'react';
import { api } from '../../shared/api';
import { errorText } from '../../shared/errors';
import { useT } from '../../shared/i18n/language';
import { LanguageSwitch } from '../../shared/i18n/LanguageSwitch';
import { roleLabels } from '../../shared/permissions';
import { openCashDrawer, printerMode } from '../../shared/printing';
import { useSession } from '../../shared/session';
import type { View } from '../../shared/navigation';
import { useSettings } from '../../shared/settings';
import { copySupportDetails } from '../../shared/support';
import { useToast } from '../../shared/ui/toast';
import { usePanel } from './usePanel';
import type { AttendanceRow } from '../../shared/records';

/** Local "YYYY-MM-DD", as the program stores dates. */
export function localDate(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

function timeOf(stamp: string): string {
  const [date, time = ''] = stamp.split(' ');
  const [y, m, d] = date.split('-').map(Number);
  const [hh, mm] = time.split(':').map(Number);
  return new Date(y, (m || 1) - 1, d || 1, hh || 0, mm || 0).toLocaleTimeString('en-IN', {
    hour: 'numeric',
    minute: '2-digit',
  });
}

type Shift = { known: false } | { known: true; since: string | null };

export function UserMenu({
  onLock,
  onShortcuts,
  onHelp,
  navigate,
}: {
  onLock: () => void;
  onShortcuts: () => void;
  onHelp: () => void;
  navigate: (view: View) => void;
}) {
  const t = useT();
  const toast = useToast();
  const { user, canDo, canSee, approve } = useSession();
  const { settings } = useSettings();
  const { open, setOpen, root } = usePanel();
  const [shift, setShift] = useState<Shift>({ known: false });

  useEffect(() => {
    if (!open || !user) return;
    let live = true;
    const today = localDate(new Date());
    const show = (rows: unknown) => {
      if (!live) return;
      const mine = (Array.isArray(rows) ? (rows as AttendanceRow[]) : []).find((row) => row.userId === user.id && !row.checkOut);
      setShift({ known: true, since: mine ? mine.checkIn : null });
    };
    // An unreadable list counts as no open shift.
    api.listAttendance(today, today).then(show, () => show([]));
    return () => {
      live = false;
    };
  }, [open, user]);

  if (!user) return null;
  const role = t(roleLabels[user.role] ?? user.role);
  const entry = (action: () => void | Promise<void>) => async () => {
    setOpen(false);
    try {
      await action();
    } catch (error) {
      toast(errorText(error), 'error');
    }
  };
  const toggleShift = entry(async () => {
    const answer = await api.checkInOut(user.id);
    if (answer === 'in') toast(t('Shift started, {name}', { name: user.name.trim().split(/\s+/)[0] }));
    else toast(t('Shift ended. See you next time!'));
  });

  const openDrawer = entry(async () => {
    if (printerMode(settings) === 'dialog') {
      throw new Error(t('The cash drawer opens through the receipt printer (LAN or USB). Set it up in Settings → Printer.'));
    }
    if (!(await approve('open_drawer', { detail: 'No sale' }))) return;
    await openCashDrawer(settings);
    toast(t('Cash drawer opened'));
  });

  const copySupport = entry(async () => {
    await copySupportDetails();
    toast(t('Support details copied — paste them on WhatsApp'));
  });

  return (
    <div className="user-menu" ref={root}>
      <button
        type="button"
        className="user-chip"
        title={`${user.name} (${role})`}
        aria-expanded={open}
        onClick={() => {
          // The shift is read afresh at every opening; until then it is unknown.
          if (!open) setShift({ known: false });
          setOpen(!open);
        }}
      >
        <span className="avatar">{user.name.trim().charAt(0).toUpperCase()}</span>
        <span className="user-words wide-only">
          <span className="user-name">{user.name}</span>
          <span className="user-role">{role}</span>
        </span>
      </button>
      {open ? (
        <div className="panel user-panel" role="menu">
          <div className="user-panel-head">
            <div className="user-panel-name">{user.name}</div>
            {shift.known ? (
              <div className="user-panel-sub">
                {role}
                {' · '}
                {shift.since ? t('on shift since {time}', { time: timeOf(shift.since) }) : t('not clocked in')}
              </div>
            ) : (
              <div className="user-panel-sub">&nbsp;</div>
            )}
          </div>
          {shift.known ? (
            <button type="button" className="menu-item" onClick={toggleShift}>
              {shift.since ? <LogOut size={16} /> : <LogIn size={16} />}
              {shift.since ? t('End my shift') : t('Start my shift')}
            </button>
          ) : null}
          <button type="button" className="menu-item" onClick={entry(onLock)}>
            <Users size={16} />
            {t('Switch user')}
          </button>
          {canDo('open_drawer') ? (
            <button type="button" className="menu-item" onClick={openDrawer}>
              <Banknote size={16} />
              {t('Open cash drawer')}
            </button>
          ) : null}
          {canSee('orders') ? (
            <button type="button" className="menu-item" onClick={entry(() => navigate({ page: 'orders' }))}>
              <Receipt size={16} />
              {t("Today's bills")}
            </button>
          ) : null}
          {canSee('staff') ? (
            <button type="button" className="menu-item" onClick={entry(() => navigate({ page: 'staff' }))}>
              <UserCog size={16} />
              {t('Staff attendance')}
            </button>
          ) : null}
          <div className="menu-sep" />
          <div className="menu-row">
            <span>{t('Language')}</span>
            <LanguageSwitch />
          </div>
          <button type="button" className="menu-item" onClick={entry(onShortcuts)}>
            <Keyboard size={16} />
            {t('Keyboard shortcuts')}
          </button>
          <button type="button" className="menu-item" onClick={entry(onHelp)}>
            <LifeBuoy size={16} />
            {t('Help & support')}
          </button>
          <button type="button" className="menu-item" onClick={copySupport}>
            <ClipboardCopy size={16} />
            {t('Copy details for support')}
          </button>
          <div className="menu-sep" />
          <button type="button" className="menu-item" onClick={entry(onLock)}>
            <Lock size={16} />
            {t('Lock screen')}
            <kbd className="menu-hint">Ctrl L</kbd>
          </button>
        </div>
      ) : null}
    </div>
  );
}
