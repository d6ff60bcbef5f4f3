#pragma once
// For tests: makes a chosen write, or the commit, fail as a failing disk would, so that a test
// can show an operation interrupted there leaves the books as they were.
//
// A write is a statement run through Database::execute() that changes a table or the schema, or
// a Recordset::update() or remove() that writes its row (one per call). The chosen one raises
// NumberedError(engine_error::IoError, "Injected failure: disk I/O error") before anything of it
// is applied, and an open transaction stays open, so that its rollback puts every table back.
//
//     engine::FailurePlan plan;              // counts from here
//     operation(freshBooks());
//     const int writes = plan.writesSeen();
//     for (int n = 1; n <= writes; ++n) {
//         plan.failWrite(n);                 // counts anew
//         EXPECT_THROW(operation(freshBooks()), NumberedError);
//     }
namespace engine {

// Armed while it lives; one at a time. Unarmed, the engine pays one relaxed atomic load per write.
class FailurePlan {
public:
    FailurePlan();
    ~FailurePlan();
    FailurePlan(const FailurePlan&) = delete;
    FailurePlan& operator=(const FailurePlan&) = delete;

    // The n-th write from this call on (1-based) fails once; the others pass.
    void failWrite(int n);
    // The next commit fails once (commitTrans, Transaction::commit, COMMIT through execute()).
    void failCommit();
    // Writes since the plan was made or last told what to fail.
    int writesSeen() const;
    // Whether the failure asked for last has happened.
    bool fired() const;
};

}  // namespace engine
