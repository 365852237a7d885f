import { createContext, useContext } from 'react';
import type { Level } from './permissions';
import type { User } from './records';

export interface ApprovalDetails {
  orderId?: number | null;
  /** Paise. */
  amount?: number;
  detail?: string;
}

export interface Session {
  user: User | null;
  login: (pin: string) => Promise<void>;
  lock: () => void;
  level: (key: string) => Level;
  canDo: (key: string) => boolean;
  canSee: (page: string) => boolean;
  /** The approver (the user himself when no PIN was needed), or null: then the action must not go ahead. */
  approve: (key: string, details?: ApprovalDetails) => Promise<User | null>;
}

export const SessionContext = createContext<Session | null>(null);

export function useSession(): Session {
  const value = useContext(SessionContext);
  if (!value) throw new Error('useSession outside the session');
  return value;
}
