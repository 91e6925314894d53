#pragma once
// Marks a wait on a peer that may last long (an agent manager that takes its
// time over a handshake, or never answers): while it lasts, a serving thread
// lends its place, so that the serving pool still answers other clients.
// Off a serving thread, or without a server, it does nothing. Nested loans
// on one thread count once.
//
//   ServingThreadLoan loan;        // before the exchange
//   manager.handshake();
class ServingThreadLoan {
public:
    ServingThreadLoan();
    ~ServingThreadLoan();
    ServingThreadLoan(const ServingThreadLoan&) = delete;
    ServingThreadLoan& operator=(const ServingThreadLoan&) = delete;

private:
    bool counted_ = false;
};
