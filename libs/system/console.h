// The console object a program may hand to the system driver; the demos' text console
// implements it.
#ifndef NX_SYSTEM_CONSOLE_H
#define NX_SYSTEM_CONSOLE_H

class nxIntRect;

class nxConsole {
 public:
  virtual ~nxConsole() {}
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void PutText(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  virtual void ExecuteCommand(const char* line) = 0;
  // Draws what changed and grows *area (when not null) by what was drawn.
  virtual void Draw(nxIntRect* area) = 0;
  virtual bool IsActive() = 0;
  virtual void Clear() = 0;
};

#endif
