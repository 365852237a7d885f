import { createContext, useContext } from 'react';
import type { Level } from './permissions';
import type { User } from './records';

export interface ApprovalDetails {
  orderId?: number | null;
  /** Paise. */
  amount?: number;
  detail?: string;
}

/** Whether an approved action happened, or the order it happened on. */
export type Acted = boolean | { orderId: number };

export interface Session {
  user: User | null;
  login: (pin: string) => Promise<void>;
  lock: () => void;
  level: (key: string) => Level;
  canDo: (key: string) => boolean;
  canSee: (page: string) => boolean;
  /** The approver (the user himself when no PIN was needed), or null: then the action must not go ahead. */
  approve: (key: string, details?: ApprovalDetails) => Promise<User | null>;
  /**
   * Asks as `approve` does, then runs `act` with the approver; the audit entry
   * is written only once `act` answers that the action happened, so an
   * approved action the program refused leaves none. `act` may answer the
   * order it acted on, which a new order only has once it is saved: the entry
   * names it. Answers whether it happened.
   */
  approveThen: (key: string, details: ApprovalDetails, act: (approver: User) => Promise<Acted>) => Promise<boolean>;
}

export const SessionContext = createContext<Session | null>(null);

export function useSession(): Session {
  const value = useContext(SessionContext);
  if (!value) throw new Error('useSession outside the session');
  return value;
}
