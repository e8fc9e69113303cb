// Short notices in the top right corner, below the title bar. The store
// removes each one 3,500 ms after it was added; a click removes it at once.
import './notices.css';
import { useAppStore, type ToastType } from './store';

const GLYPHS: Record<ToastType, string> = { success: '✓', error: '✕', warning: '!', info: 'i' };

export function ToastContainer() {
  const toasts = useAppStore((s) => s.toasts);
  const removeToast = useAppStore((s) => s.removeToast);
  if (toasts.length === 0) return null;
  return (
    <div className="toast-container" aria-live="polite">
      {toasts.map((toast) => (
        <div
          key={toast.id}
          className={`toast toast-${GLYPHS[toast.type] ? toast.type : 'info'}`}
          role={toast.type === 'error' ? 'alert' : 'status'}
          onClick={() => removeToast(toast.id)}
        >
          <span className="toast-glyph" aria-hidden="true">
            {GLYPHS[toast.type] ?? GLYPHS.info}
          </span>
          <span className="toast-message">{toast.message}</span>
        </div>
      ))}
    </div>
  );
}
