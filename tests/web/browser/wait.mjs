// Waiting on a condition, never on a bare sleep.

// The condition's first truthy value, asked again every pollMs until deadlineMs have passed;
// then an error that names what was awaited.
export async function waitFor(what, deadlineMs, condition, pollMs = 25) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const value = await condition();
    if (value) {
      return value;
    }
    if (Date.now() > end) {
      throw new Error(`${what}: not within ${deadlineMs} ms`);
    }
    await new Promise((resolve) => setTimeout(resolve, pollMs));
  }
}
