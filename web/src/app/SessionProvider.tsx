import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { ApprovalBox } from '../features/approvals/ApprovalBox';
import { PinScreen } from '../features/login/PinScreen';
import { api } from '../shared/api';
import { shellWindow } from '../shared/bridge';
import { canDoWith, canSeeWith, effectivePermissions, levelOf, type Permissions } from '../shared/permissions';
import { SessionContext, type ApprovalDetails, type Session } from '../shared/session';
import { useSettings } from '../shared/settings';
import { useLatest } from '../shared/useLatest';
import type { User } from '../shared/records';

interface PendingApproval {
  key: string;
  resolve: (approver: User | null) => void;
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

  const approve = useCallback(async (key: string, details: ApprovalDetails = {}): Promise<User | null> => {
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
    if (!approver) return null;
    // The action goes ahead even when its audit line cannot be written.
    await api
      .logAudit(key, details.orderId ?? null, details.amount ?? 0, details.detail ?? '', acting.id, approver.id)
      .catch(() => {});
    return approver;
  }, [current]);

  const session = useMemo<Session>(
    () => ({
      user,
      login,
      lock,
      approve,
      level: (key) => levelOf(permissions, key),
      canDo: (key) => canDoWith(permissions, key),
      canSee: (page) => canSeeWith(permissions, page),
    }),
    [user, permissions, login, lock, approve],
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
