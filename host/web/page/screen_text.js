// What the page gives people who cannot see its canvas: the words of the screen as the canvas's text
// alternative, also told in a polite live region (the module tells them only when the screen's
// phase changes, never at a flash of the status row, so a screen reader is not kept talking), and a
// view of the screen's characters as text to read, select and copy, opened by its control. Keys
// typed in that view stay with it (listenToKeys leaves them alone), so the selection can be copied.
// Without the poster (a card other than the VGA) the canvas is named for its black screen.
export function setUpScreenText({ screenText, poster }) {
  const display = document.getElementById('display');
  if (!poster) display.setAttribute('aria-label', 'the PC\'s screen, black until the start');
  const told = document.getElementById('screen-words');
  const view = document.getElementById('text-view');
  const viewText = document.getElementById('screen-text');
  const control = document.getElementById('text');

  function showView(shown) {
    view.hidden = !shown;
    control.setAttribute('aria-expanded', String(shown));
    if (shown) viewText.textContent = screenText();
  }
  control.addEventListener('click', () => {
    showView(view.hidden);
    if (!view.hidden) viewText.focus();
  });
  view.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    showView(false);
    control.focus();
  });

  return {
    // The screen entered a new phase: these are its words.
    described(words) {
      display.setAttribute('aria-label', words);
      told.textContent = words;
      if (!view.hidden) viewText.textContent = screenText();
    },
    // Whether a key event belongs to the view rather than the PC.
    inView: (event) => event.target instanceof Node && view.contains(event.target),
  };
}
