import { createContext, useContext, useEffect } from 'react';
import { useLatest } from './useLatest';
import type { OrderType } from './records';

export type PageId =
  | 'floor'
  | 'orders'
  | 'kitchen'
  | 'customers'
  | 'reports'
  | 'dayclose'
  | 'expenses'
  | 'reservations'
  | 'menu'
  | 'inventory'
  | 'tables'
  | 'staff'
  | 'settings';

export interface View {
  page: PageId | 'billing';
  orderId?: number;
  tableId?: number;
  /** Absent means dine-in. */
  orderType?: OrderType;
  tableName?: string;
}

/** Answers true when the shell may leave the screen; `reason` is "lock" when the screen is being locked. */
export type LeaveGuard = (reason?: 'lock') => Promise<boolean> | boolean;

export interface Navigation {
  navigate: (view: View) => void;
  lockScreen: () => void;
  /** Shows the set-up wizard over the shell, in its repeat form. */
  openSetupWizard?: () => void;
}

export const NavigationContext = createContext<Navigation | null>(null);

export function useNavigation(): Navigation {
  const value = useContext(NavigationContext);
  if (!value) throw new Error('useNavigation outside the shell');
  return value;
}

/**
 * The one leave guard of the page, shared by the shell (navigation, lock) and
 * the close guard, which lives outside the session and so outside the shell.
 */
export interface GuardHolder {
  guard: () => LeaveGuard | null;
  /** Registers the guard of the screen shown; answers the function that takes it back. */
  register: (guard: LeaveGuard) => () => void;
  /** True while the application shell (not the PIN screen) is shown. */
  shellShown: () => boolean;
  /** Marks the shell as shown; answers the function that marks it gone. */
  showShell: () => () => void;
}

export function guardHolder(): GuardHolder {
  let guard: LeaveGuard | null = null;
  let shellShown = false;
  return {
    guard: () => guard,
    register: (next) => {
      guard = next;
      return () => {
        if (guard === next) guard = null;
      };
    },
    shellShown: () => shellShown,
    showShell: () => {
      shellShown = true;
      return () => {
        shellShown = false;
      };
    },
  };
}

export const GuardContext = createContext<GuardHolder>(guardHolder());

/** A screen with unsaved work registers its guard while it is shown. */
export function useLeaveGuard(guard: LeaveGuard): void {
  const holder = useContext(GuardContext);
  const latest = useLatest(guard);
  useEffect(() => holder.register((reason) => latest.current(reason)), [holder, latest]);
}

/** Asks the registered guard, if any. */
export async function mayLeave(holder: GuardHolder, reason?: 'lock'): Promise<boolean> {
  const guard = holder.guard();
  return guard ? await guard(reason) : true;
}
