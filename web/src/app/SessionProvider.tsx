import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { ApprovalBox } from '../features/approvals/ApprovalBox';
import { PinScreen } from '../features/login/PinScreen';
import { api } from '../shared/api';
import { shellWindow } from '../shared/bridge';
import { canDoWith, canSeeWith, effectivePermissions, levelOf, type Permissions } from '../shared/permissions';
import { SessionContext, type ApprovalDetails, type Approved, type Session } from '../shared/session';
import { useSettings } from '../shared/settings';
import { useLatest } from '../shared/useLatest';
import type { Approval, AskedApproval, User } from '../shared/records';

interface PendingApproval {
  key: string;
  resolve: (approved: Approved | null) => void;
}

/**
 * The audit line of an approval whose action only changes the screen's order,
 * which is saved later; the action goes ahead even when it cannot be written.
 */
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

  /** The approval box for `key`: whom its PIN names, or null when cancelled, locked away or refused for another open box. */
  const openBox = useCallback((key: string): Promise<Approved | null> => {
    // One approval box at a time; a second request while it is open is refused.
    if (pendingRef.current) return Promise.resolve(null);
    return new Promise<Approved | null>((resolve) => setPending({ key, resolve }));
  }, []);

  /**
   * The acting user, the approver and the approver's PIN (null when no PIN
   * was asked), or null when the action must not go ahead.
   */
  const ask = useCallback(async (key: string): Promise<{ acting: User; approver: User; pin: string | null } | null> => {
    const { user: acting, permissions: levels, requireApproval } = current.current;
    if (!acting) return null;
    const level = levelOf(levels, key);
    if (level === 'deny') return null;
    if (level !== 'approval' || requireApproval === '0') return { acting, approver: acting, pin: null };
    const approved = await openBox(key);
    return approved ? { acting, approver: approved.approver, pin: approved.pin } : null;
  }, [current, openBox]);

  const askApprover = useCallback(async (key: string): Promise<AskedApproval | null> => {
    const acting = current.current.user;
    if (!acting) return null;
    const approved = await openBox(key);
    return approved ? { userId: acting.id, approverPin: approved.pin } : null;
  }, [current, openBox]);

  const approve = useCallback(async (key: string, details: ApprovalDetails = {}): Promise<User | null> => {
    const asked = await ask(key);
    if (!asked) return null;
    await audit(key, details, asked.acting, asked.approver);
    return asked.approver;
  }, [ask]);

  const approveThen = useCallback(
    async (key: string, act: (approval: Approval) => Promise<boolean>): Promise<boolean> => {
      const asked = await ask(key);
      if (!asked) return false;
      return act({ userId: asked.acting.id, approverPin: asked.pin });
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
      askApprover,
      level: (key) => levelOf(permissions, key),
      canDo: (key) => canDoWith(permissions, key),
      canSee: (page) => canSeeWith(permissions, page),
    }),
    [user, permissions, login, lock, approve, approveThen, askApprover],
  );

  const finish = (approved: Approved | null) => {
    pendingRef.current?.resolve(approved);
    setPending(null);
  };

  return (
    <SessionContext.Provider value={session}>
      {user ? children : <PinScreen />}
      {user && pending ? <ApprovalBox actionKey={pending.key} onDone={finish} /> : null}
    </SessionContext.Provider>
  );
}
