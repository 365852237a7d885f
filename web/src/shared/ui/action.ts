import { useCallback } from 'react';
import { errorText } from '../errors';
import { useToast } from './toast';

/**
 * The action runner behind almost every button that calls the program: a
 * success shows its text (when given) and hands back the result; a failure
 * shows the program's sentence and hands back undefined. It never throws.
 */
export function useAction() {
  const toast = useToast();
  return useCallback(
    async <T,>(action: () => Promise<T>, successText?: string): Promise<T | undefined> => {
      try {
        const result = await action();
        if (successText) toast(successText, 'ok');
        return result;
      } catch (error) {
        toast(errorText(error), 'error');
        return undefined;
      }
    },
    [toast],
  );
}
