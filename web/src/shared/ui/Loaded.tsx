import type { ReactNode } from 'react';
import { useT } from '../i18n/language';
import type { LoadState } from '../useLoad';
import { Button } from './controls';

/**
 * What a screen shows of one load: a waiting line until the first answer, the
 * failure in words with a way to try again, and the answer once it is there.
 * A failed refresh keeps the last answer shown under the failure.
 */
export function Loaded<T>({ load, children }: { load: LoadState<T>; children: (data: T) => ReactNode }) {
  const t = useT();
  const { data, error, reload } = load;
  return (
    <>
      {error ? (
        <div className="loaded-error">
          <span role="alert">{error}</span>
          <Button onClick={() => void reload()}>{t('Try again')}</Button>
        </div>
      ) : null}
      {data !== undefined ? children(data) : error ? null : (
        <div className="loaded-wait" role="status">
          {t('Loading…')}
        </div>
      )}
    </>
  );
}
