import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { ApprovalBox } from '../features/approvals/ApprovalBox';
import { PinScreen } from '../features/login/PinScreen';
import { api } from '../shared/api';
import { shellWindow } from '../shared/bridge';
import { canDoWith, canSeeWith, effectivePermissions, levelOf, type Permissions } from '../shared/permissions';
import { SessionContext, type Acted, type ApprovalDetails, type Session } from '../shared/session';
import { useSettings } from '../shared/settings';
import { useLatest } from '../shared/useLatest';
import type { User } from '../shared/records';

interface PendingApproval {
  key: string;
  resolve: (approver: User | null) => void;
}

/** The audit line of an approved action; the action goes ahead even when it cannot be written. */
async function audit(key: string, details: ApprovalDetails, acting: User, approver: User): Promise<void> {
  await api.logAudit(key, details.orderId ?? null, details.amount ?? 0, details.detail ?? '', acting.id, approver.id).catch(() => {});
}

/** Shows the PIN screen until someone logs in, then `children` (built afresh at every login). */
export function SessionProvider({ children }: { children: ReactNode }) {
  const { settings } = useSettings();
  const [user, setUser] = useState<User | null>(null);
  const [pending, setPendingState] = useState<PendingApproval | null>(null);
  const pendingRef = useRef<PendingApproval | null>(null);
  const setPending = (next: PendingApproval | null) => {
    pendingRef.current = next;
    setPendingState(next);
  };
  const permissions = useMemo<Permissions>(() => (user ? effectivePermissions(user) : {}), [user]);
  const current = useLatest({ user, permissions, requireApproval: settings.require_approval });

  const login = useCallback(async (pin: string) => {
    const answer = await api.login(pin);
    setUser(answer);
    shellWindow.maximize().catch(() => {});
  }, []);

  const lock = useCallback(() => {
    setUser(null);
    pendingRef.current?.resolve(null);
    setPending(null);
  }, []);

  /** The acting user and the approver, or null when the action must not go ahead. */
  const ask = useCallback(async (key: string): Promise<{ acting: User; approver: User } | null> => {
    const { user: acting, permissions: levels, requireApproval } = current.current;
    if (!acting) return null;
    const level = levelOf(levels, key);
    if (level === 'deny') return null;
    let approver: User | null = acting;
    if (level === 'approval' && requireApproval !== '0') {
      // One approval box at a time; a second request while it is open is refused.
      if (pendingRef.current) return null;
      approver = await new Promise<User | null>((resolve) => setPending({ key, resolve }));
    }
    return approver ? { acting, approver } : null;
  }, [current]);

  const approve = useCallback(async (key: string, details: ApprovalDetails = {}): Promise<User | null> => {
    const asked = await ask(key);
    if (!asked) return null;
    await audit(key, details, asked.acting, asked.approver);
    return asked.approver;
  }, [ask]);

  const approveThen = useCallback(
    async (key: string, details: ApprovalDetails, act: (approver: User) => Promise<Acted>): Promise<boolean> => {
      const asked = await ask(key);
      if (!asked) return false;
      const acted = await act(asked.approver);
      if (acted === false) return false;
      await audit(key, acted === true ? details : { ...details, orderId: acted.orderId }, asked.acting, asked.approver);
      return true;
    },
    [ask],
  );

  const session = useMemo<Session>(
    () => ({
      user,
      login,
      lock,
      approve,
      approveThen,
      level: (key) => levelOf(permissions, key),
      canDo: (key) => canDoWith(permissions, key),
      canSee: (page) => canSeeWith(permissions, page),
    }),
    [user, permissions, login, lock, approve, approveThen],
  );

  const finish = (approver: User | null) => {
    pendingRef.current?.resolve(approver);
    setPending(null);
  };

  return (
    <SessionContext.Provider value={session}>
      {user ? children : <PinScreen />}
      {user && pending ? <ApprovalBox actionKey={pending.key} onDone={finish} /> : null}
    </SessionContext.Provider>
  );
}
