import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { Smartphone } from 'lucide-react';
import { BillingScreen } from '../../features/billing/BillingScreen';
import { UnsavedDishes } from '../../features/billing/UnsavedDishes';
import { ConnectDialog } from '../../features/settings/ConnectDialog';
import { LowRatingAlert } from '../../features/feedback/LowRatingAlert';
import { SupportBanner } from '../../features/support/SupportBanner';
import { useSupport } from '../../features/support/SupportContext';
import { UpdateIndicator } from '../../features/update/UpdateIndicator';
import { SetupWizard } from '../../features/wizard/SetupWizard';
import { useT } from '../../shared/i18n/language';
import { KeymapContext, keymapHolder } from '../../shared/keymap';
import { GuardContext, NavigationContext, mayLeave, type PageId, type View } from '../../shared/navigation';
import { setCurrentScreen } from '../../shared/reporting';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { Logo } from '../../shared/ui/Logo';
import { useLatest } from '../../shared/useLatest';
import { Clock } from './Clock';
import { AlertsChip, InboxButton, KitchenChip, SalesChip, SearchChip, useHeaderStatus, useKitchenShown } from './HeaderTools';
import { NavBar } from './NavBar';
import { offeredPages, pageShown, pages } from './pages';
import { SearchDialog } from './SearchDialog';
import { ShortcutList } from './ShortcutList';
import { useShellKeys } from './useShellKeys';
import { UserMenu } from './UserMenu';

/** The header and one screen below it; built at each login, discarded at each lock. */
export function AppShell() {
  const session = useSession();
  const { canSee, lock } = session;
  const { kot } = useFeatures();
  const { settings } = useSettings();
  const guards = useContext(GuardContext);
  const [view, setView] = useState<View>({ page: 'floor' });
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [connectOpen, setConnectOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const { status, reload: reloadStatus } = useHeaderStatus();
  const kitchenShown = useKitchenShown();
  const [wizardOpen, setWizardOpen] = useState(false);
  const t = useT();
  const screenRef = useRef<HTMLElement>(null);

  const offered = useMemo(() => offeredPages(canSee, kot), [canSee, kot]);

  useEffect(() => guards.showShell(), [guards]);
  // Help & support belongs to the shell's user: a lock puts it away with the screens.
  const { openHelp, closeHelp } = useSupport();
  useEffect(() => closeHelp, [closeHelp]);

  const navigate = useCallback(
    async (next: View) => {
      if (await mayLeave(guards)) setView(next);
    },
    [guards],
  );

  const leaveForUpdate = useCallback(async () => {
    if (!(await mayLeave(guards))) return false;
    setView({ page: 'floor' });
    return true;
  }, [guards]);

  const lockScreen = useCallback(async () => {
    if (!(await mayLeave(guards, 'lock'))) return;
    setView({ page: 'floor' });
    lock();
  }, [guards, lock]);

  const showsBilling = view.page === 'billing' && canSee('floor');
  const page: PageId = view.page === 'billing' ? 'floor' : pageShown(offered, view.page);
  const current = showsBilling ? 'billing' : page;
  useEffect(() => setCurrentScreen(current), [current]);

  const [keymap] = useState(keymapHolder);
  // A screen's leave guard asks the cashier and answers yes or no; keys and the idle timer only start it.
  useShellKeys(keymap, {
    offered,
    screen: screenRef,
    navigate: (view) => void navigate(view),
    lockScreen: () => void lockScreen(),
    openShortcuts: () => setShortcutsOpen(true),
    openSearch: () => setSearchOpen(true),
    paused: wizardOpen,
  });
  useAutoLock(settings.auto_lock_minutes, () => void lockScreen());

  const Screen = pages.find((p) => p.id === page)?.screen;
  const openSetupWizard = useCallback(() => setWizardOpen(true), []);
  const navigation = useMemo(() => ({ navigate, lockScreen, openSetupWizard }), [navigate, lockScreen, openSetupWizard]);

  return (
    <NavigationContext.Provider value={navigation}>
      <KeymapContext.Provider value={keymap}>
        <div className="shell">
          <header className="header">
            <button type="button" className="header-logo" onClick={() => navigate({ page: 'floor' })} title="Lumvaro">
              <Logo size={30} />
              <span className="header-name widest-only">Lumvaro</span>
            </button>
            <NavBar offered={offered} active={page} onChoose={(id) => navigate({ page: id })} />
            <div className="header-tools">
              <SearchChip onOpen={() => setSearchOpen(true)} />
              {status && session.canDo('view_sales') ? <SalesChip status={status} navigate={navigate} /> : null}
              {status && kitchenShown ? <KitchenChip status={status} navigate={navigate} /> : null}
              <InboxButton navigate={navigate} />
              <AlertsChip status={status} refresh={reloadStatus} />
              {session.user?.role === 'owner' || session.user?.role === 'manager' ? (
                // Installing starts from the Tables screen; a bill the cashier will not leave keeps the update waiting.
                <UpdateIndicator beforeInstall={leaveForUpdate} />
              ) : null}
              <button
                type="button"
                className="header-chip"
                title={t("Connect a waiter's phone")}
                aria-label={t('Waiter app')}
                onClick={() => setConnectOpen(true)}
              >
                <Smartphone size={17} aria-hidden />
                <span className="widest-only">{t('Waiter app')}</span>
              </button>
              <Clock />
              <div className="header-divider" />
              <UserMenu onLock={lockScreen} onShortcuts={() => setShortcutsOpen(true)} onHelp={openHelp} navigate={navigate} />
            </div>
          </header>
          <SupportBanner />
          <UnsavedDishes />
          <main className="screen" ref={screenRef}>
            {showsBilling ? (
              <BillingScreen key={`${view.orderId ?? 'new'}-${view.tableId ?? view.orderType ?? 'dine_in'}`} view={view} />
            ) : Screen ? (
              <Screen />
            ) : null}
          </main>
          <LowRatingAlert aside={showsBilling} />
          {shortcutsOpen ? <ShortcutList onClose={() => setShortcutsOpen(false)} /> : null}
          {connectOpen ? <ConnectDialog onClose={() => setConnectOpen(false)} /> : null}
          {searchOpen ? <SearchDialog onClose={() => setSearchOpen(false)} navigate={navigate} /> : null}
          {wizardOpen ? <SetupWizard firstRun={false} onClose={() => setWizardOpen(false)} /> : null}
        </div>
      </KeymapContext.Provider>
    </NavigationContext.Provider>
  );
}

/** Locks after `minutes` without a key or mouse press; "0", empty or not a number: never. */
function useAutoLock(minutes: string | undefined, lockScreen: () => void) {
  const latest = useLatest(lockScreen);
  useEffect(() => {
    const n = Number(minutes);
    if (!minutes || !Number.isFinite(n) || n <= 0) return;
    let timer: ReturnType<typeof setTimeout>;
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => latest.current(), n * 60_000);
    };
    restart();
    window.addEventListener('mousedown', restart, true);
    window.addEventListener('keydown', restart, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('mousedown', restart, true);
      window.removeEventListener('keydown', restart, true);
    };
  }, [minutes, latest]);
}
